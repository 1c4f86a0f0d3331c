// The views that place tiles and items: the server page's two columns, the grid of like items, the tile
// background and its title.
#include "panels/ServerColumnView.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatsSectionsBackground.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QWidget* viewOfSize(int width, int height) {
    auto* view = new QWidget;
    view->resize(width, height);
    return view;
}

TEST(ServerColumnView, TilesMoveBetweenColumnsAndShareTheHeight) {
    ServerColumnView columns;
    columns.show();
    columns.resize(640, 400);
    columns.topMargin = 5;
    columns.bottomMargin = 5;
    QWidget* fixed = viewOfSize(300, 100);
    QWidget* stretching = viewOfSize(300, 157);
    columns.addColumn1Item({fixed, false});
    columns.addColumn1Item({stretching, true});
    // The view already stands in column 1; adding it to column 2 takes it out of the first, so it
    // is never in both.
    columns.addColumn2Item({fixed, false});
    EXPECT_EQ(columns.column1Items().size(), 1);
    EXPECT_EQ(columns.column2Items().size(), 1);

    columns.layoutItems();
    EXPECT_EQ(stretching->parentWidget(), &columns);
    // Alone in its column, the stretching tile gets 400 - 5 - 5 = 390 and half the width less the
    // outer margin, 320 - 5 = 315.
    EXPECT_EQ(stretching->geometry(), QRect(5, 5, 315, 390));
    EXPECT_EQ(fixed->geometry(), QRect(320, 5, 315, 100));

    // A resize lays the tiles out again without a call to layoutItems(): 800 / 2 - 5 = 395 wide
    // and 300 - 10 = 290 high.
    columns.resize(800, 300);
    EXPECT_EQ(stretching->geometry(), QRect(5, 5, 395, 290));

    // The guarded pointer would turn null if the views were deleted. They are only released
    // without a parent, and the caller has to delete them.
    QPointer<QWidget> kept(fixed);
    columns.removeAllItems();
    EXPECT_TRUE(columns.column2Items().isEmpty());
    EXPECT_EQ(kept->parentWidget(), nullptr);
    delete fixed;
    delete stretching;
}

QList<QWidget*> itemsOfWidth(int count, int width) {
    QList<QWidget*> items;
    for (int index = 0; index < count; ++index)
        items.append(viewOfSize(width, 40));
    return items;
}

TEST(StatInterfaceGridView, AutomaticColumnsRelayOutOnlyWhenTheCountChanges) {
    StatInterfaceGridView grid;
    grid.show();
    // The height may start at 0 because layoutItems() sets it from the rows.
    grid.resize(330, 0);
    grid.setColumns(0);
    const QList<QWidget*> items = itemsOfWidth(4, 100);
    grid.addItems(items);
    grid.layoutItems();
    EXPECT_EQ(grid.lastColumns(), 3);
    // Three items of 100 fit into 330, so the fourth starts a second row at 5 + 40 = 45, and the
    // grid becomes 5 + 2 * 40 + 5 = 90 high.
    EXPECT_EQ(items[3]->geometry(), QRect(5, 45, 100, 40));
    EXPECT_EQ(grid.height(), 90);

    grid.resize(335, grid.height());
    EXPECT_EQ(grid.lastColumns(), 3);
    // The row is spread anew over the wider grid: 5 + 100 + 12.5 rounds to 118.
    EXPECT_EQ(items[1]->x(), 118);

    grid.resize(420, grid.height());
    // At 420 a fourth column fits. All items move into one row and the grid shrinks to 5 + 40 + 5
    // = 50.
    EXPECT_EQ(grid.lastColumns(), 4);
    EXPECT_EQ(items[3]->y(), 5);
    EXPECT_EQ(grid.height(), 50);
}

TEST(StatInterfaceGridView, ANarrowOrUnsizedGridShowsOneColumn) {
    StatInterfaceGridView grid;
    grid.resize(0, 0);
    grid.setColumns(0);
    const QList<QWidget*> items = itemsOfWidth(2, 100);
    grid.addItems(items);
    grid.layoutItems();
    // A width of 0 still gives one column, so the items are stacked and the second starts at 5 +
    // 40 = 45.
    EXPECT_EQ(grid.lastColumns(), 1);
    EXPECT_EQ(items[1]->y(), 45);
}

TEST(StatInterfaceGridView, GroupsItemsAndHeightForWidth) {
    StatInterfaceGridView empty;
    empty.layoutItems();
    EXPECT_EQ(empty.height(), 10);

    StatInterfaceGridView grid;
    grid.resize(320, 0);
    // A child of the grid that was never added as an item. Laying out takes it off the grid but
    // does not delete it, so the test does.
    QWidget* stray = viewOfSize(10, 10);
    stray->setParent(&grid);
    grid.addItem(viewOfSize(300, 30));
    // Two calls in a row leave an empty group between the items; it adds no gap of its own, so the
    // height holds just one 20.
    grid.addGroup();
    grid.addGroup();
    grid.addItem(viewOfSize(300, 30));
    QPointer<QWidget> strayGuard(stray);
    grid.layoutItems();
    EXPECT_EQ(grid.height(), 5 + 30 + 20 + 30 + 5);
    EXPECT_EQ(stray->parentWidget(), nullptr);
    // The height asked for at another width is the one already laid out; nothing is computed for
    // 1000.
    EXPECT_EQ(grid.heightForWidth(1000), grid.height());
    delete stray;
}

TEST(StatsSectionsBackground, InsetWhileAModuleAndTappedOnRelease) {
    StatsSectionsBackground tile;
    tile.resize(320, 157);
    EXPECT_EQ(tile.backgroundRect(), QRect(0, 0, 320, 157));
    tile.setModule(true);
    // A module keeps 5 free on each side: 320 - 10 = 310 and 157 - 10 = 147. The rectangle is
    // worked out from the current size, so it follows the resize below.
    EXPECT_EQ(tile.backgroundRect(), QRect(5, 5, 310, 147));
    tile.resize(320, 100);
    EXPECT_EQ(tile.backgroundRect(), QRect(5, 5, 310, 90));

    int taps = 0;
    tile.setTapaction(VNKTargetItem(&tile, [&taps](const QVariant&) { ++taps; }));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tile, &press);
    EXPECT_EQ(taps, 0);
    // Qt sends an ignored press on to the parent widget, and the release would then go there too.
    // Accepting it keeps the tap with the tile.
    EXPECT_TRUE(press.isAccepted());
    // The release lies at x = 500, outside the tile's 320, and still counts as a tap.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 10), QPointF(500, 10), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tile, &release);
    EXPECT_EQ(taps, 1);
}

TEST(StatsSectionsBackground, DrawsTheRoundedDarkBackgroundInsideTheInset) {
    StatsSectionsBackground tile;
    tile.resize(100, 60);
    tile.setModule(true);
    QImage image(100, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    tile.render(&image);
    // The image starts transparent, so alpha shows where the tile painted: x = 2 lies within the
    // inset of 5 and must stay untouched.
    EXPECT_EQ(image.pixelColor(2, 30).alpha(), 0);
    // The tolerance covers the rounding of the colour to 8 bits a channel, where one step is about
    // 0.004.
    EXPECT_NEAR(image.pixelColor(50, 30).redF(), StatsSectionsBackground::backgroundColor().redF(), 0.005);
    EXPECT_EQ(image.pixelColor(50, 30).alpha(), 255);
    // The first pixel of the background's rectangle is cut by the rounded corner, so it is not
    // fully covered.
    EXPECT_LT(image.pixelColor(5, 5).alpha(), 255);
}

TEST(StatInterfaceHeaderView, DrawsItsLabelInCapitals) {
    StatInterfaceHeaderView header;
    header.resize(320, 29);
    header.setLabel("cpu");
    StatInterfaceHeaderView capitals;
    capitals.resize(320, 29);
    capitals.setLabel("CPU");
    QImage lower(320, 29, QImage::Format_ARGB32);
    QImage upper(320, 29, QImage::Format_ARGB32);
    lower.fill(Qt::black);
    upper.fill(Qt::black);
    header.render(&lower);
    capitals.render(&upper);
    // Equal pictures prove that the label's case does not matter to the drawing. Two blank ones
    // would be equal as well, so the middle pixel must also differ from the black fill.
    EXPECT_EQ(lower, upper);
    EXPECT_NE(lower.pixelColor(160, 14), QColor(Qt::black));
}

} // namespace
