// The panel kit's grid routine: columns, padding, dividers and the pins it leaves on the items.
#include "panels/LayoutGrid.h"

#include "panels/StatsSectionsBackground.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

QWidget* itemOfHeight(int height, int width = 50) {
    auto* item = new QWidget;
    item->resize(width, height);
    return item;
}

TEST(LayoutGrid, OneColumnWithSpacingAndDividers) {
    StatsSectionsBackground container;
    container.resize(320, 200);
    const QList<QWidget*> items{itemOfHeight(20), itemOfHeight(20)};
    GridOptions options;
    options.columns = 1;
    options.vStart = 10;
    options.vSpacing = 5;
    options.hDividers = true;
    options.hStart = 10;
    // The first item spans 10 to 30, the spacing of 5 puts the divider at 35, and the divider
    // takes one point, so the second item starts at 36. The returned height is where the last row
    // ends, 36 + 20 = 56.
    EXPECT_EQ(layoutGrid(items, &container, options), 56);
    EXPECT_EQ(container.horizontalDividers(), QList<int>{35});
    // hStart is kept free on both sides, so the width is 320 - 2 * 10 = 300 and the item's own 50
    // is replaced.
    EXPECT_EQ(items[0]->geometry(), QRect(10, 10, 300, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(10, 36, 300, 20));
}

TEST(LayoutGrid, PadsAListItMayChangeAndRefusesAFixedOne) {
    QWidget container;
    container.resize(320, 100);
    QList<QWidget*> growing{itemOfHeight(15), itemOfHeight(15), itemOfHeight(15)};
    GridOptions options;
    options.columns = 2;
    options.hStart = 10;
    options.hSpacing = 10;
    // Three items leave a place open in the second row, so a filler is appended to the caller's
    // list. Each column is (320 - 10 - 10 - 10) / 2 = 145 wide; the filler has no height and the
    // two rows of 15 make 30.
    EXPECT_EQ(layoutGrid(growing, &container, options), 30);
    ASSERT_EQ(growing.size(), 4);
    EXPECT_EQ(growing[3]->parentWidget(), &container);
    EXPECT_EQ(growing[2]->geometry(), QRect(10, 15, 145, 15));
    EXPECT_EQ(growing[3]->geometry(), QRect(165, 15, 145, 0));

    const QList<QWidget*> fixed{itemOfHeight(15), itemOfHeight(15), itemOfHeight(15)};
    const auto childrenBefore = container.children().size();
    // A const list cannot take the filler, so an uneven count is refused before any item is given
    // a parent. The items therefore still belong to the test, which deletes them.
    EXPECT_EQ(layoutGrid(fixed, &container, options), 0);
    EXPECT_EQ(container.children().size(), childrenBefore);
    qDeleteAll(fixed);
}

TEST(LayoutGrid, WithoutColumnsAllItemsMakeOneRowOfAtMostFour) {
    QWidget container;
    container.resize(320, 100);
    GridOptions options;
    options.hStart = 15;
    options.hSpacing = 10;
    options.bottom = 28;
    const QList<QWidget*> three{itemOfHeight(15), itemOfHeight(15), itemOfHeight(15)};
    EXPECT_EQ(layoutGrid(three, &container, options), 15);
    // Pinned by the bottom: y = 100 - 28 - 15 = 57, and each width is (320 - 2 * 15 - 2 * 10) / 3
    // = 90.
    EXPECT_EQ(three[0]->geometry(), QRect(15, 57, 90, 15));
    EXPECT_EQ(three[2]->geometry(), QRect(215, 57, 90, 15));
    // The pins follow the container.
    container.show();
    // Qt holds back the resize event of a hidden widget until it is shown, hence the show()
    // before. The slots are now 370 / 3 = 123.3 wide: the third starts at 281.7, rounded to 282,
    // and ends at 405, 15 short of the edge.
    container.resize(420, 200);
    EXPECT_EQ(three[2]->geometry(), QRect(282, 157, 123, 15));

    QWidget other;
    const QList<QWidget*> five{itemOfHeight(15), itemOfHeight(15), itemOfHeight(15), itemOfHeight(15),
                               itemOfHeight(15)};
    EXPECT_EQ(layoutGrid(five, &other, options), 0);
    EXPECT_TRUE(other.children().isEmpty());
    qDeleteAll(five);
}

TEST(LayoutGrid, TopAndBottomTogetherStretchTheItemInsteadOfFixingItsHeight) {
    QWidget container;
    container.resize(320, 100);
    const QList<QWidget*> items{itemOfHeight(15)};
    GridOptions options;
    options.top = 10;
    options.bottom = 20;
    options.vStart = 40;
    // The returned height still counts vStart and the item's own height, 40 + 15, although the
    // pins make the item 100 - 10 - 20 = 70 high.
    EXPECT_EQ(layoutGrid(items, &container, options), 55);
    EXPECT_EQ(items[0]->geometry().top(), 10);
    EXPECT_EQ(items[0]->height(), 70);
}

TEST(LayoutGrid, ColumnCountsOutsideOneToFourLayNothingOut) {
    QWidget container;
    GridOptions zero;
    zero.columns = 0;
    QList<QWidget*> items{itemOfHeight(10)};
    // A count of zero is turned down before the list is padded, so it keeps its one entry.
    EXPECT_EQ(layoutGrid(items, &container, zero), 0);
    EXPECT_EQ(items.size(), 1);
    GridOptions five;
    five.columns = 5;
    EXPECT_EQ(layoutGrid(items, &container, five), 0);
    // With five columns the list is padded to a full row first and the count refused afterwards:
    // the entries grow to five, yet the item gets no parent and stays the test's to delete.
    EXPECT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->parentWidget(), nullptr);
    delete items[0];
}

} // namespace
