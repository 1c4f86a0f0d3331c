/*
 * Checks the numbers behind a history graph without drawing a widget: plot area, grid, scrolling,
 * label frames, date texts and the placing of the hover dot and panel. Except in the scrolling
 * test, rectangles have y growing upwards from the bottom of the view, so a larger y is higher.
 * The hover tests pass hand-set samples through a model: its sources and series come first, then
 * the newest identifier, then the points, and only then can a pointer position be placed.
 */
#include "graphs/HistoryGraphLayout.h"

#include "FakeGraphSource.h"
#include "PinnedLocale.h"
#include "graphs/GraphDateFormatter.h"
#include "graphs/HistoryGraphHover.h"

#include <gtest/gtest.h>

namespace {

using namespace HistoryGraphLayout;

TEST(HistoryGraphLayout, DrawingSizeTicksAndPlotArea) {
    EXPECT_EQ(drawingSize({500, 200}), QSize(600, 300));
    // Sizes are rounded up to multiples of 600 by 300, so 1300 by 310 becomes 1800 by 600, and an
    // empty view still gets one full unit.
    EXPECT_EQ(drawingSize({1300, 310}), QSize(1800, 600));
    EXPECT_EQ(drawingSize({600, 300}), QSize(600, 300));
    EXPECT_EQ(drawingSize({0, 0}), QSize(600, 300));

    // Indexed by storage mode. The live mode 0 and modes outside 1 to 7 have no ticks.
    const int expectedTicks[] = {0, 12, 8, 7, 10, 10, 10, 12, 0};
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_EQ(ticks(mode), expectedTicks[mode]) << mode;
    EXPECT_EQ(ticks(-1), 0);

    EXPECT_EQ(plotArea({300, 100}, 0, false), QRectF(0, 0, 300, 100));
    // In the live mode the legend takes 20 points at the bottom. A history mode keeps 60 at the
    // left, 20 at the right and 45 below, so 680 by 345 leaves 600 by 300.
    EXPECT_EQ(plotArea({300, 100}, 0, true), QRectF(0, 20, 300, 80));
    EXPECT_EQ(plotArea({680, 345}, 3, true), QRectF(60, 45, 600, 300));
}

TEST(HistoryGraphLayout, GridOfAHistoryMode) {
    // 600 points of plot, 12 ticks of 50 points, four rows of 75 points.
    const std::vector<Fill> fills = gridFills({680, 345}, 1, false, true);
    std::vector<double> lineXs;
    std::vector<QRectF> rows;
    for (const Fill& f : fills) {
        // Sorts the fills by shape: one point wide from the plot's bottom is a vertical line, and
        // as wide as the plot is a row.
        if (f.rect.y() == 45 && f.rect.width() == 1)
            lineXs.push_back(f.rect.x());
        if (f.rect.x() == 60 && f.rect.width() == 600)
            rows.push_back(f.rect);
    }
    EXPECT_EQ(lineXs, (std::vector<double>{60, 110, 160, 210, 260, 310, 360, 410, 460, 510, 560, 610, 660}));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], QRectF(60, 45, 600, 1));
    EXPECT_EQ(rows[1], QRectF(60, 120, 600, 1));
    // Two points high from 194, so it straddles the plot's middle at 45 + 150 = 195.
    EXPECT_EQ(rows[2], QRectF(60, 194, 600, 2)) << "the bright centre line";
    EXPECT_EQ(rows[5], QRectF(60, 344, 600, 1)) << "the top line";

    const std::vector<Fill> live = gridFills({300, 120}, 0, true, true);
    ASSERT_EQ(live.size(), 1u);
    // The plot above the legend runs from 20 to 120, and a line one point high centred on 70
    // starts at 69.5.
    EXPECT_EQ(live[0].rect, QRectF(0, 69.5, 300, 1));
    EXPECT_TRUE(gridFills({300, 120}, 0, false, false).empty());
}

TEST(HistoryGraphLayout, ThePlotMovesWithThePictureOnlyByWholePixels) {
    struct Case {
        int plotWidth;
        int drawingWidth;
        int shift;
        qreal ratio;
        // Empty when the picture cannot simply be moved and has to be drawn again.
        std::optional<int> dx;
    };
    // The move is the shift scaled to the plot: 4 columns at 300 / 600 are 2 points, but 1 column
    // is half a point and is refused. It is refused at ratio 2 as well, where it would be one
    // device pixel. Ratio 1.5 is refused even for a whole shift of 2.
    const Case cases[] = {
        {600, 600, 1, 1, 1},  {1200, 1200, 3, 2, 3},  {300, 600, 4, 1, 2},  {300, 600, 1, 1, {}},
        {300, 600, 1, 2, {}}, {600, 600, 2, 1.5, {}}, {520, 600, 1, 1, {}}, {600, 600, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const QRect plot(0, 10, c.plotWidth, 200);
        const std::optional<PlotScroll> scroll =
            plotScroll(plot, c.drawingWidth, c.shift, c.shift + 4, c.ratio);
        // Both must agree on whether there is a move, or reading the values below would be
        // invalid.
        ASSERT_EQ(scroll.has_value(), c.dx.has_value()) << c.plotWidth << " " << c.shift << " " << c.ratio;
        if (!scroll)
            continue;
        EXPECT_EQ(scroll->dx, *c.dx) << c.plotWidth << " " << c.shift;
        // The strip at the right, whole in height, and the left column only after a move.
        EXPECT_EQ(scroll->repaint.boundingRect().right(), plot.right());
        EXPECT_EQ(scroll->repaint.boundingRect().height(), plot.height());
        EXPECT_EQ(scroll->repaint.contains(QPoint(0, 100)), c.shift > 0);
    }
}

TEST(HistoryGraphLayout, LabelFrames) {
    // The rows lie at 45, 120, 195, 270 and 345. The three inner labels start 7 below their row,
    // while the outer two start 2 below the bottom row and 13 below the top one.
    const double valueYs[] = {43, 113, 188, 263, 332};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(valueLabelFrame(i, {680, 345}), QRectF(10, valueYs[i], 45, 16)) << i;

    // Labels are centred on their tick: the first tick is at x 60 and the label 50 wide, so it
    // starts at 35.
    EXPECT_EQ(timeLabelFrame(0, {680, 345}, 1, 16), QRectF(35, 15, 50, 16));
    EXPECT_EQ(timeLabelFrame(12, {680, 345}, 1, 16), QRectF(635, 15, 50, 16));
    // Mode 2 has 8 ticks and so 9 labels, numbered 0 to 8.
    EXPECT_TRUE(timeLabelFrame(8, {680, 345}, 2, 16).isValid());
    EXPECT_FALSE(timeLabelFrame(9, {680, 345}, 2, 16).isValid()) << "beyond the mode's ticks";
    for (int i = 0; i < kTimeLabels; ++i)
        EXPECT_FALSE(timeLabelFrame(i, {680, 345}, 0, 16).isValid()) << "the live mode has no ticks";

    // Mode 1 spans 3600 seconds and ends at the given instant, so label 0 is an hour earlier and
    // label 12 is the instant itself. Mode 0 has no ticks to divide by and returns the instant
    // unchanged.
    EXPECT_EQ(timeLabelInstant(0, 1, 10000), 10000 - 3600);
    EXPECT_EQ(timeLabelInstant(12, 1, 10000), 10000);
    EXPECT_EQ(timeLabelInstant(3, 0, 10000), 10000);
}

TEST(HistoryGraphLayout, TimeLabelPatterns) {
    struct Case {
        qint64 mode;
        bool twelveHour;
        double width;
        const char* pattern;
    };
    // In mode 1 a 12-hour label keeps its day period only from a width of 80; mode 2 keeps it even
    // at 50. The dates of modes 4, 6 and 7 ignore the clock setting.
    const Case cases[] = {
        {1, false, 50, "H:mm"},  {1, true, 80, "h:mm a"},    {1, true, 79, "h:mm"},   {2, false, 50, "H:mm"},
        {2, true, 50, "h:mm a"}, {3, false, 50, "ccc H:mm"}, {3, true, 50, "ccc ha"}, {4, true, 50, "LLL d"},
        {6, false, 50, "LLL d"}, {7, true, 50, "LLL d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeLabelPattern(c.mode, c.twelveHour, c.width), QString(c.pattern)) << c.mode << c.width;
}

TEST(GraphDateFormatter, FollowsThePinnedLocale) {
    {
        PinnedLocale us("en_US");
        EXPECT_TRUE(GraphDateFormatter::uses12HourClock());
        EXPECT_EQ(GraphDateFormatter::withPattern("h:mm a").format(13 * 3600 + 5 * 60), "1:05 PM");
        // Forty days after January 1 is February 10, as January takes 31 of them.
        EXPECT_EQ(GraphDateFormatter::withPattern("LLL d").format(40 * 86400), "Feb 10");
        using Style = GraphDateFormatter::Style;
        EXPECT_EQ(GraphDateFormatter::withStyles(Style::Medium, Style::None).format(0), "Jan 1, 1970");
        // A narrow no-break space, not a plain one, stands before the day period in the locale's
        // own styles.
        EXPECT_EQ(GraphDateFormatter::withStyles(Style::None, Style::Medium).format(7), u"12:00:07\u202FAM");
        EXPECT_EQ(GraphDateFormatter::withStyles(Style::None, Style::Short).format(7), u"12:00\u202FAM");
        EXPECT_EQ(GraphDateFormatter::withPattern("H:mm").format(std::numeric_limits<double>::quiet_NaN()),
                  "");
    }
    {
        PinnedLocale de("de_DE", u"Europe/Berlin");
        EXPECT_FALSE(GraphDateFormatter::uses12HourClock()) << "\"HH 'Uhr'\" has no day period";
        // Instant 0 was a Thursday, "Do" in German, and Berlin was an hour ahead of UTC.
        EXPECT_EQ(GraphDateFormatter::withPattern("ccc H:mm").format(0), "Do 1:00");
        EXPECT_EQ(
            GraphDateFormatter::withStyles(GraphDateFormatter::Style::Medium, GraphDateFormatter::Style::None)
                .format(0),
            "01.01.1970");
    }
}

// Each series reads the value at its own index and divides it by 100, so a sample of 50 reaches
// half the height.
GraphSeries plainSeries(int index) {
    GraphSeries s;
    s.index = index;
    s.keys = {index};
    s.divide = 100;
    return s;
}

struct HoverScene {
    std::shared_ptr<FakeGraphSource> source = std::make_shared<FakeGraphSource>();
    HistoryGraphModel model;
    HoverScene(int visible, std::vector<GraphSeries> graphs) : model(3, visible) {
        model.setSources({source});
        model.setConfig({std::move(graphs)});
    }
    // Call this before placing anything. The ASSERT leaves only this function, so the calling test
    // goes on after a failure.
    void fill(std::vector<double> values) {
        source->fill(1, 600, std::move(values));
        model.setLatestSampleID(600);
        ASSERT_TRUE(model.preparePoints());
    }
};

TEST(HistoryGraphHover, ColumnsMapToPointsNewestAtTheRight) {
    const QRectF area(60, 45, 520, 300);
    EXPECT_EQ(HistoryGraphHover::columnAt(60, area, 150), 0);
    EXPECT_EQ(HistoryGraphHover::columnAt(63.4, area, 150), 0);
    // The pointer is 3.5 points into the plot, just past the first column's width of 520 / 150.
    EXPECT_EQ(HistoryGraphHover::columnAt(63.5, area, 150), 1) << "columns of 3.4667 points";
    EXPECT_EQ(HistoryGraphHover::columnAt(579.9, area, 150), 149);
    // The right edge itself is outside the plot, so 580 has no column although 579.9 has one.
    EXPECT_FALSE(HistoryGraphHover::columnAt(580, area, 150));
    EXPECT_FALSE(HistoryGraphHover::columnAt(59, area, 150));

    HoverScene scene(150, {plainSeries(0)});
    scene.fill({50, 0, 0});
    const QSizeF view(600, 345);
    auto left = HistoryGraphHover::place(scene.model, 0, {60, 100}, area, view, {150, 90});
    ASSERT_TRUE(left);
    // Points count from the newest, columns from the left: column 0 of 150 is point 149.
    EXPECT_EQ(left->point, 149);
    auto right = HistoryGraphHover::place(scene.model, 0, {579.5, 100}, area, view, {150, 90});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->point, 0);
    // Half of 300 above the plot's bottom; the dot centred on the column's left edge.
    EXPECT_EQ(right->dot, QRectF(60 + 149 * (520.0f / 150.0f) - 4, 195, 8, 8));
    EXPECT_FALSE(HistoryGraphHover::place(scene.model, 0, {300, 20}, area, view, {150, 90}))
        << "under the plot";
}

TEST(HistoryGraphHover, DotAndPanelStayInsideTheView) {
    HoverScene scene(600, {plainSeries(0), plainSeries(1)});
    scene.fill({100, 40, 0});
    const QRectF area(60, 45, 600, 300);
    const QSizeF view(680, 345);
    auto top = HistoryGraphHover::place(scene.model, 0, {300, 100}, area, view, {150, 90});
    ASSERT_TRUE(top);
    // A full value would put the dot at 345, the view's own height, so it is held back by its
    // height of 8.
    EXPECT_EQ(top->dot.y(), 337) << "8 points below the top edge";
    EXPECT_EQ(top->panel, QRectF(300 + 18, 345 - 90, 150, 90)) << "beside the dot";
    auto nearRightEdge = HistoryGraphHover::place(scene.model, 0, {655, 100}, area, view, {150, 90});
    ASSERT_TRUE(nearRightEdge);
    // To the right of the pointer the panel would end at 655 + 18 + 150 = 823, beyond the view's
    // 680, so it goes to the left.
    EXPECT_EQ(nearRightEdge->panel.x(), 655 - 18 - 150);

    auto low = HistoryGraphHover::place(scene.model, 1, {300, 100}, area, view, {150, 90});
    ASSERT_TRUE(low);
    // 40% of the 300 points is 120, counted from the plot's bottom at 45.
    EXPECT_EQ(low->dot.y(), 45 + 120) << "the second series at 40%";
    EXPECT_EQ(low->panel, QRectF(225, 165 + 18, 150, 90)) << "centred above the dot";

    auto highest = HistoryGraphHover::place(scene.model, -1, {300, 100}, area, view, {150, 90});
    ASSERT_TRUE(highest);
    EXPECT_EQ(highest->dot.y(), 337) << "a tracking index of -1 follows the highest series";
}

TEST(HistoryGraphHover, TwoSidedGraphsAnswerInTheirOwnHalf) {
    // One series fills the upper half and the other hangs down in the lower half. Both calls below
    // pass index 0, so it is the pointer's height that decides which one answers.
    GraphSeries up = plainSeries(0);
    up.top = true;
    GraphSeries down = plainSeries(1);
    down.bottom = true;
    down.flip = false;
    down.trackingIndex = 1;
    HoverScene scene(600, {up, down});
    scene.fill({50, 50, 0});
    const QRectF area(60, 45, 600, 300);
    const QSizeF view(680, 345);
    auto upper = HistoryGraphHover::place(scene.model, 0, {300, 300}, area, view, {150, 90});
    ASSERT_TRUE(upper);
    // The upper half starts at 195 and is 150 high, so a value of 50% adds 75.
    EXPECT_EQ(upper->dot.y(), 195 + 75);
    auto lower = HistoryGraphHover::place(scene.model, 0, {300, 60}, area, view, {150, 90});
    ASSERT_TRUE(lower);
    // The lower half is 148 high and hangs down from its top: 148 - 74 - 8 above its bottom.
    EXPECT_EQ(lower->dot.y(), 45 + 148 - 74 - 8);
    EXPECT_EQ(lower->panel, QRectF(225, 111 - 18 - 90, 150, 90)) << "the panel hangs under the dot";
    lower = HistoryGraphHover::place(scene.model, 0, {300, 60}, area, view, {150, 100});
    ASSERT_TRUE(lower);
    // With a height of 100 the panel would start at 111 - 18 - 100 = -7. It is held at 0 and moved
    // beside the dot, where it does not cover it.
    EXPECT_EQ(lower->panel.y(), 0) << "a panel that would leave the bottom sits on it";
    EXPECT_EQ(lower->panel.x(), 300 + 18);
}

} // namespace
