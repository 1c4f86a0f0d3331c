// Pure layout geometry: pin rules, the server page's columns, grids of items and stacked page sections.
#include "panels/ColumnGeometry.h"
#include "panels/GridGeometry.h"
#include "panels/PinRule.h"
#include "panels/StackGeometry.h"

#include <gtest/gtest.h>

namespace {

using Entry = ColumnGeometry::Entry;

QList<int> heightsOf(const QList<QRect>& frames) {
    QList<int> heights;
    for (const QRect& frame : frames)
        heights.append(frame.height());
    return heights;
}

TEST(PinRule, EdgesAndSizesOnEachAxis) {
    const QSize container(320, 157);
    const QRect current(3, 4, 50, 15);
    PinRule both;
    both.top = 34;
    both.bottom = 48;
    both.left = 15;
    both.right = 15;
    // Two pinned edges set position and size on their axis: 320 - 15 - 15 = 290 wide, 157 - 34 -
    // 48 = 75 high. Nothing of the current frame is left.
    EXPECT_EQ(pinnedFrame(both, container, current), QRect(15, 34, 290, 75));

    PinRule bottomAndHeight;
    bottomAndHeight.bottom = 28;
    bottomAndHeight.height = 15;
    // A bottom pin with a height gives y = 157 - 28 - 15 = 114. The horizontal axis has no rule,
    // so x 3 and width 50 come from the current frame.
    EXPECT_EQ(pinnedFrame(bottomAndHeight, container, current), QRect(3, 114, 50, 15));

    PinRule topOnly;
    topOnly.top = 6;
    // One edge alone moves the item and keeps its current height of 15.
    EXPECT_EQ(pinnedFrame(topOnly, container, current), QRect(3, 6, 50, 15));

    PinRule tooTight;
    tooTight.top = 100;
    tooTight.bottom = 100;
    // 157 - 100 - 100 is negative, and the height stops at 0.
    EXPECT_EQ(pinnedFrame(tooTight, container, current).height(), 0);
}

TEST(PinRule, RowSlotsShareTheWidthEqually) {
    const QSize container(320, 40);
    QList<QRect> frames;
    for (int index = 0; index < 3; ++index) {
        PinRule rule;
        // The margins of 15 and two gaps of 10 leave 320 - 50 = 270, so each of the three slots is
        // 90 wide and starts 100 after the one before. The empty current frame and the lack of a
        // vertical rule give y and height 0.
        rule.row = PinRule::RowSlot{index, 3, 15, 10, 15};
        frames.append(pinnedFrame(rule, container, {}));
    }
    EXPECT_EQ(frames[0], QRect(15, 0, 90, 0));
    EXPECT_EQ(frames[1], QRect(115, 0, 90, 0));
    EXPECT_EQ(frames[2], QRect(215, 0, 90, 0));
}

TEST(ColumnGeometry, ResizableTilesShareTheFreeHeight) {
    // 5 + 5 margins and a fixed tile of 90 leave 100 for three resizable tiles.
    const QList<Entry> entries{{90, false}, {1, true}, {1, true}, {1, true}};
    const QList<QRect> frames = ColumnGeometry::frames(1, QSize(640, 200), 5, 5, entries);
    // 100 / 3 is 33, and the point left over goes to the last tile, so the column ends exactly at
    // the bottom margin: 200 - 5 = 195.
    EXPECT_EQ(heightsOf(frames), (QList<int>{90, 33, 33, 34}));
    EXPECT_EQ(frames[0], QRect(5, 5, 315, 90));
    EXPECT_EQ(frames[1].y(), 95);
    // QRect::bottom() is y + height - 1, hence the added 1 wherever an edge is compared.
    EXPECT_EQ(frames[3].bottom() + 1, 195);
}

TEST(ColumnGeometry, OneResizableTakesAllAndFixedTilesLeaveTheRestEmpty) {
    // The resizable tile gets 400 - 5 - 5 - 100 = 290, whatever its own height of 157 says.
    EXPECT_EQ(heightsOf(ColumnGeometry::frames(2, QSize(640, 400), 5, 5, {{157, true}, {100, false}})),
              (QList<int>{290, 100}));
    const QList<QRect> fixed = ColumnGeometry::frames(2, QSize(640, 400), 5, 5, {{100, false}, {50, false}});
    // Column 2 starts at half the width, 320, and stops 5 short of the right edge. The 240 points
    // below the two fixed tiles stay unused.
    EXPECT_EQ(fixed[1], QRect(320, 105, 315, 50));
}

TEST(ColumnGeometry, ColumnsMeetInTheMiddleAndKeepFiveFromTheEdges) {
    // An odd width cannot be halved evenly; the columns must still touch without a gap or an
    // overlap, and the right one ends at 641 - 5 = 636.
    const QRect left = ColumnGeometry::frames(1, QSize(641, 100), 0, 0, {{10, false}}).first();
    const QRect right = ColumnGeometry::frames(2, QSize(641, 100), 0, 0, {{10, false}}).first();
    EXPECT_EQ(left.x(), 5);
    EXPECT_EQ(left.right() + 1, right.x());
    EXPECT_EQ(right.right() + 1, 636);
}

TEST(ColumnGeometry, FixedTilesTallerThanThePageLeaveResizableOnesNothing) {
    const QList<QRect> frames =
        ColumnGeometry::frames(1, QSize(640, 200), 5, 5, {{300, false}, {1, true}, {1, true}});
    // The fixed tile keeps its 300 although only 190 are free. The negative rest counts as 0, so
    // both resizable tiles stand at 5 + 300 = 305.
    EXPECT_EQ(heightsOf(frames), (QList<int>{300, 0, 0}));
    EXPECT_EQ(frames[2].y(), 305);
}

TEST(GridGeometry, ColumnCountFixedOrAsManyAsFit) {
    // A count above zero is taken as it is, even where fewer items fit; zero asks for as many as
    // the width holds.
    EXPECT_EQ(GridGeometry::columnsFor(3, 100, 100), 3);
    EXPECT_EQ(GridGeometry::columnsFor(0, 330, 100), 3);
    EXPECT_EQ(GridGeometry::columnsFor(0, 335, 100), 3);
    // Four items of 100 fit between margins of 5 with room to spare; at 335 a fourth would not.
    EXPECT_EQ(GridGeometry::columnsFor(0, 410, 100), 4);
    // Narrower than one item, not sized yet, or items of no width: one column, no division by zero.
    EXPECT_EQ(GridGeometry::columnsFor(0, 50, 100), 1);
    EXPECT_EQ(GridGeometry::columnsFor(0, 0, 100), 1);
    EXPECT_EQ(GridGeometry::columnsFor(0, 330, 0), 1);
}

TEST(GridGeometry, RowsSpreadItemsAndFillTheLastRowWithBlanks) {
    const QList<QSize> seven(7, QSize(100, 40));
    const GridGeometry::Frames frames = GridGeometry::frames(330, {3}, {seven});
    ASSERT_EQ(frames.groups.first().size(), 7);
    EXPECT_EQ(frames.groups[0][0], QRect(5, 5, 100, 40));
    // The width left by margins and items, 330 - 10 - 300 = 20, is split over two gaps of 10, so
    // the items start at 5, 115 and 225.
    EXPECT_EQ(frames.groups[0][1], QRect(115, 5, 100, 40));
    EXPECT_EQ(frames.groups[0][2], QRect(225, 5, 100, 40));
    // The seventh item opens the third row. Rows follow each other without a gap: 5 + 2 * 40 = 85.
    EXPECT_EQ(frames.groups[0][6], QRect(5, 85, 100, 40));
    EXPECT_EQ(frames.contentHeight, 5 + 3 * 40 + 5);
}

TEST(GridGeometry, GroupsAreTwentyApartAndEmptyGroupsAddNothing) {
    const QList<QSize> two(2, QSize(100, 30));
    const GridGeometry::Frames frames = GridGeometry::frames(400, {2, 2, 2}, {two, {}, two});
    // The empty middle group brings no second gap, else this would be 75.
    EXPECT_EQ(frames.groups[2][0].y(), 5 + 30 + 20);
    EXPECT_EQ(frames.contentHeight, 5 + 30 + 20 + 30 + 5);
    EXPECT_TRUE(frames.groups[1].isEmpty());
    // With no groups only the two margins of 5 remain.
    EXPECT_EQ(GridGeometry::frames(400, {}, {}).contentHeight, 10);
}

TEST(GridGeometry, ItemsThatDoNotFitStartAtTheLeftMargin) {
    // Two items of 100 exceed the 140 between the margins. The gap becomes 0 rather than negative,
    // and the second item runs past the right edge to 205.
    const GridGeometry::Frames frames = GridGeometry::frames(150, {2}, {{QSize(100, 10), QSize(100, 10)}});
    EXPECT_EQ(frames.groups[0][0].x(), 5);
    EXPECT_EQ(frames.groups[0][1].x(), 105);
}

TEST(StackGeometry, SectionsFiveApartAndTheHistoryGraphFillsTheVisibleHeight) {
    const StackGeometry::Stack plain = StackGeometry::frames(320, {210, 35, 170}, std::nullopt);
    // Each section starts 5 below the end of the one before: 0 + 210 + 5 = 215, then 215 + 35 + 5
    // = 255. No gap follows the last, so the content ends at 255 + 170 = 425.
    EXPECT_EQ(plain.frames[1], QRect(0, 215, 320, 35));
    EXPECT_EQ(plain.frames[2], QRect(0, 255, 320, 170));
    EXPECT_EQ(plain.contentHeight, 425);

    const StackGeometry::Stack history = StackGeometry::frames(320, {210, 35, 500}, 480);
    // Given a visible height, the last section takes all 480 of it in place of its own 500,
    // without subtracting what stands above it. A lone section is also the last.
    EXPECT_EQ(history.frames[2], QRect(0, 255, 320, 480));
    EXPECT_EQ(StackGeometry::frames(320, {500}, 480).frames[0], QRect(0, 0, 320, 480));
}

} // namespace
