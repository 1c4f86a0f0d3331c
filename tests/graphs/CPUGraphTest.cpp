/*
 * Feeds made-up histories to a CPU collector and checks what the graph, and the HistoryGraph base
 * under it, make of them: pixels, cached points, labels and tool-tip. CpuScene joins the two: fill
 * feeds samples and announces the newest identifier, render draws them, and moveTo hovers over the
 * result. Point 0 is the newest sample and stands in the rightmost column. Scenes start at 680 by
 * 345, which leaves a plot of 600 by 300 in the 1 Hour mode: one column per sample, three points
 * of height per percent.
 */
#include "graphs/CPUGraph.h"

#include "CollectorReplies.h"
#include "PinnedLocale.h"
#include "TestSupport.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>
#include <tuple>

namespace {

// 22:13:20 UTC on 14 November 2023. The dates and clock times expected below are worked out from
// it.
constexpr double kStart = 1700000000;

struct CpuScene {
    std::shared_ptr<CPUStatCollector> cpu = std::make_shared<CPUStatCollector>();
    std::unique_ptr<CPUGraph> graph;

    CpuScene(bool nice, qint64 mode, QSize size = {680, 345}, qint64 platform = 1) {
        graph.reset(static_cast<CPUGraph*>(HistoryGraphRegistry::makeGraph("CPUGraph")));
        graph->setServerPlatform(platform);
        graph->configureWithNice(nice);
        graph->setCollectors({graphSource(cpu)});
        graph->setStorageMode(mode);
        graph->resize(size);
    }
    // The samples end at identifier last, and the first is stamped kStart on each call, so a
    // second fill restarts the clock instead of carrying on. A failed ASSERT leaves only this
    // function, not the test that called it.
    template <typename Shares> void fill(qint64 mode, qint64 last, int count, Shares shares) {
        const double seconds = double(StorageModes::kSecondsPerSlot[size_t(mode)]);
        ASSERT_TRUE(feedReply(*cpu, cpuHistory(mode, last, count, kStart, seconds, shares)));
        graph->setLatestSampleID(cpu->idForInterval(mode));
    }
    // Draws at once instead of waiting for the event loop; grab paints the widget even if it was
    // never shown.
    QImage render() {
        graph->drawGraph();
        return graph->grab().toImage();
    }
    // Sent straight to the graph, so no visible window is needed, and the position may be
    // fractional, such as 359.5 for the middle of a column.
    void moveTo(QPointF position) {
        QMouseEvent move(QEvent::MouseMove, position, graph->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(graph.get(), &move);
    }
};

// The same percentages for every identifier, in the order user, system, nice.
auto flat(double user, double system, double nice) {
    return [=](qint64) { return std::make_tuple(user, system, nice); };
}

TEST(CPUGraph, MadeByNameWithItsSeries) {
    EXPECT_EQ(HistoryGraphRegistry::makeGraph("NoSuchGraph"), nullptr);
    EXPECT_TRUE(HistoryGraphRegistry::classNames().contains("CPUGraph"));

    CpuScene withNice(true, 1);
    const auto& three = withNice.graph->config().graphs;
    ASSERT_EQ(three.size(), 3u);
    // The series are running sums, tallest first: index 2 takes nice, user and system (keys 2, 0,
    // 1), index 1 user and system. The tracked index is the tallest sum, which is why it drops
    // from 2 to 1 without nice.
    EXPECT_EQ(three[0].index, 2);
    EXPECT_EQ(three[0].keys, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(three[0].fillColor, GraphColors::kPurple.fill);
    EXPECT_EQ(three[1].index, 1);
    EXPECT_EQ(three[1].keys, (std::vector<int>{0, 1}));
    EXPECT_EQ(three[1].strokeColor, GraphColors::kRed.stroke);
    EXPECT_EQ(three[2].index, 0);
    EXPECT_EQ(three[2].divide, 100);
    EXPECT_EQ(withNice.graph->trackingIndex(), 2);
    EXPECT_FALSE(withNice.graph->config().dynamicPeak);

    CpuScene withoutNice(false, 1);
    ASSERT_EQ(withoutNice.graph->config().graphs.size(), 2u);
    EXPECT_EQ(withoutNice.graph->config().graphs[0].index, 1);
    EXPECT_EQ(withoutNice.graph->trackingIndex(), 1);
}

TEST(CPUGraph, AFlatHalfLoadIsBlueUpToTheMiddle) {
    // In "1 Hour" at 680 x 345 the plot is exactly 600 x 300 at (60, 0).
    CpuScene scene(false, 1);
    scene.fill(1, 700, 600, flat(50, 0, 0));
    const QImage image = scene.render();
    const QRgb blue = GraphColors::kBlue.fill.rgb();
    // Half of 300 puts the line at y 150, so 160 lies just under it and 130 just above. The x
    // values are columns 10, 300 and 590: near both ends and in the middle.
    for (int x : {70, 360, 650}) {
        EXPECT_EQ(image.pixel(x, 290), blue) << x;
        EXPECT_EQ(image.pixel(x, 160), blue) << x;
        // Above the line only the background (and its grid) shows.
        EXPECT_LT(qRed(image.pixel(x, 130)), 40) << x;
        EXPECT_LT(qBlue(image.pixel(x, 130)), 40) << x;
    }
    EXPECT_EQ(scene.graph->drawingSize(), QSize(1200, 600)) << "drawn in steps of 600 by 300";
}

TEST(CPUGraph, ToolTipRowsAndValues) {
    struct Case {
        bool nice;
        qint64 platform;
        const char* systemLabel;
        int height;
    };
    // The nice row adds 15 points of height, 105 against 90. Platform 5 names the system share
    // differently from platforms 1 and 2.
    const Case cases[] = {{true, 1, "System", 105}, {false, 5, "Privileged", 90}, {false, 2, "System", 90}};
    for (const Case& c : cases) {
        PinnedLocale locale("en_US");
        CpuScene scene(c.nice, 1, {680, 345}, c.platform);
        scene.fill(1, 700, 600, flat(30, 20, 5));
        scene.render();
        // 359.5 less the plot's left edge at 60 is 299.5, which falls in column 299. That column
        // starts at 359, so a dot 8 wide centred there starts at 355.
        scene.moveTo({359.5, 200});
        HistoryGraphToolTip* panel = scene.graph->toolTip();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisibleTo(scene.graph.get()));
        EXPECT_EQ(panel->height(), c.height);
        EXPECT_EQ(scene.graph->toolTipSystem()->label()->text(), c.systemLabel);
        EXPECT_EQ(scene.graph->toolTipUser()->value()->text(), "30.0%");
        EXPECT_EQ(scene.graph->toolTipSystem()->value()->text(), "20.0%");
        ASSERT_EQ(scene.graph->toolTipNice() != nullptr, c.nice);
        if (c.nice) {
            EXPECT_EQ(scene.graph->toolTipNice()->value()->text(), "5.0%");
            EXPECT_LT(scene.graph->toolTipNice()->y(), scene.graph->toolTipSystem()->y())
                << "the top row is nice";
        }
        const double widest = std::max(scene.graph->toolTipUser()->label()->sizeWithAttributes().width(),
                                       scene.graph->toolTipSystem()->label()->sizeWithAttributes().width());
        // The panel needs 89 points besides its longest label, rounded up, and is at least 120
        // wide: a label of 40 gives 129, one of 31 or less leaves it at 120.
        EXPECT_EQ(panel->width(), int(std::ceil(std::max(120.0, widest + 89)))) << c.systemLabel;
        // The dot follows the total: 55% (or 50%) of the 300-point plot above its bottom (45 points above the
        // graph's), centred on the left edge of column 299.
        EXPECT_EQ(scene.graph->hoverDot(), QRectF(355, 345 - 45 - (c.nice ? 165 : 150) - 8, 8, 8));
    }
}

TEST(CPUGraph, ToolTipShowsThePointsDateAndTime) {
    PinnedLocale locale("en_US");
    CpuScene scene(false, 1);
    scene.fill(1, 700, 600, flat(30, 20, 0));
    scene.render();
    // The rightmost column is the newest sample: 599 steps of 6 seconds after the first.
    scene.moveTo({659.5, 100});
    // 3594 seconds after 22:13:20 is 23:13:14 on the same day.
    const double newest = kStart + 599 * 6;
    ASSERT_EQ(scene.graph->model().point(0).time, newest);
    EXPECT_EQ(scene.graph->toolTip()->dateLabel()->text(), "Nov 14, 2023");
    EXPECT_EQ(scene.graph->toolTip()->timeLabel()->text(), u"11:13:14\u202FPM")
        << "seconds in the 1 Hour mode";
    const QPoint inPanel = scene.graph->toolTip()->geometry().topLeft() + QPoint(5, 44);
    EXPECT_EQ(scene.graph->grab().toImage().pixel(inPanel), qRgb(245, 245, 245)) << "an opaque panel";

    scene.graph->setStorageMode(2);
    // The cached points belong to mode 1, whose identifiers ran to 700, while mode 2 is filled
    // only to 300, so they are dropped first. The new last sample is 299 steps of 144 seconds
    // after kStart, 11:57:36 later, hence 10:10 the next morning.
    scene.graph->clearCache();
    scene.fill(2, 300, 300, flat(30, 20, 0));
    scene.render();
    scene.moveTo({659.5, 100});
    EXPECT_EQ(scene.graph->toolTip()->timeLabel()->text(), u"10:10\u202FAM")
        << "no seconds in the other modes";
}

TEST(CPUGraph, PointerOverNothingClosesTheToolTipWithOneFade) {
    CpuScene scene(false, 1);
    scene.fill(1, 700, 300, flat(30, 20, 0));
    // A fade of a minute is still running when the second close comes. The 300 samples fill only
    // the right half of the plot: x 650 is column 590 and has one, x 100 is column 40 and has
    // none.
    scene.graph->setToolTipFadeDuration(60000);
    scene.render();
    scene.moveTo({650, 100});
    ASSERT_FALSE(scene.graph->hoverDot().isEmpty());
    scene.moveTo({100, 100}) /* identifiers without samples */;
    EXPECT_TRUE(scene.graph->isToolTipAnimating());
    auto* fade = scene.graph->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    // The fade must have moved off 0, or a restarted one would pass the comparison below as well.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fade->currentTime() > 0; }));
    const int elapsed = fade->currentTime();
    scene.graph->closeToolTip();
    EXPECT_GE(fade->currentTime(), elapsed) << "a second close does not start the fade again";

    scene.graph->setToolTipFadeDuration(1);
    // A close during a running fade starts no other, so the long one is stopped to let the short
    // one run to its end, where the dot is cleared and the panel hidden.
    fade->stop();
    scene.graph->closeToolTip();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !scene.graph->isToolTipAnimating(); }));
    EXPECT_TRUE(scene.graph->hoverDot().isEmpty());
    EXPECT_FALSE(scene.graph->toolTip()->isVisibleTo(scene.graph.get()));
}

TEST(CPUGraph, HoverTracksOverThePanelAndClosesOverTheLabels) {
    CpuScene scene(false, 1);
    scene.fill(1, 700, 600, flat(30, 20, 0));
    scene.graph->setToolTipFadeDuration(1);
    scene.render();
    // The pointer now goes through the window, which picks the child widget under it, so the graph
    // has to be on screen.
    scene.graph->show();
    QWindow* window = scene.graph->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Half load: the dot sits at the middle of the plot and the panel just above it.
    QTest::mouseMove(window, {359, 200});
    HistoryGraphToolTip* panel = scene.graph->toolTip();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisibleTo(scene.graph.get()));
    EXPECT_EQ(scene.graph->hoverDot().x(), 355);

    // Over the panel the pointer still picks its column.
    const QPoint overPanel = panel->geometry().center() + QPoint(30, 0);
    QTest::mouseMove(window, overPanel);
    EXPECT_EQ(scene.graph->hoverDot().x(), overPanel.x() - 4);
    EXPECT_TRUE(panel->isVisibleTo(scene.graph.get()));

    // Over a value label, left of the plot, it closes.
    const QList<NSLabel*> labels = scene.graph->findChildren<NSLabel*>(Qt::FindDirectChildrenOnly);
    // Value labels are right-aligned and time labels centred, which tells the two kinds apart.
    const auto label = std::find_if(labels.begin(), labels.end(), [](const NSLabel* each) {
        return each->isVisible() && each->alignment() == TextAlignment::Right;
    });
    ASSERT_NE(label, labels.end());
    QTest::mouseMove(window, (*label)->geometry().center());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return scene.graph->hoverDot().isEmpty(); }));
    EXPECT_FALSE(panel->isVisibleTo(scene.graph.get()));

    // A graph that only ever showed the live mode has no tool-tip, not even while a button is held.
    CpuScene live(false, 0);
    live.fill(0, 700, 150, flat(30, 20, 0));
    live.render();
    live.graph->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live.graph->windowHandle()));
    // While a button is held, Qt delivers moves even to a widget without mouse tracking, so the
    // drag tests more than a plain hover would.
    QTest::mousePress(live.graph->windowHandle(), Qt::LeftButton, {}, {300, 200});
    QTest::mouseMove(live.graph->windowHandle(), {320, 200});
    QTest::mouseRelease(live.graph->windowHandle(), Qt::LeftButton, {}, {320, 200});
    EXPECT_EQ(live.graph->toolTip(), nullptr);
    EXPECT_TRUE(live.graph->hoverDot().isEmpty());
}

// Sorted by position because findChildren promises no left-to-right order. Taking direct children
// only leaves out labels nested in other widgets, and isVisibleTo also works for a graph that was
// never shown.
std::vector<NSLabel*> visibleTimeLabels(const HistoryGraph& graph) {
    std::vector<NSLabel*> labels;
    for (NSLabel* label : graph.findChildren<NSLabel*>(Qt::FindDirectChildrenOnly))
        if (label->alignment() == TextAlignment::Center && label->isVisibleTo(&graph))
            labels.push_back(label);
    std::sort(labels.begin(), labels.end(), [](NSLabel* a, NSLabel* b) { return a->x() < b->x(); });
    return labels;
}

TEST(HistoryGraph, TimeLabelsCountBackFromTheNewestPoint) {
    PinnedLocale locale("en_US");
    CpuScene scene(false, 2);
    scene.fill(2, 600, 600, flat(30, 20, 0));
    scene.render();
    std::vector<NSLabel*> labels = visibleTimeLabels(*scene.graph);
    // Eight intervals of three hours have nine ends. The newest sample, 86256 seconds after
    // kStart, is at 22:10:56 the next day; a day earlier gives the first label, and three hours
    // more the second.
    ASSERT_EQ(labels.size(), 9u) << "8 intervals in 24 Hours";
    // The newest point is 599 steps of 144 s after the first sample; the labels span 24 hours up to it.
    EXPECT_EQ(labels[0]->text(), "10:10 PM");
    EXPECT_EQ(labels[1]->text(), "1:10 AM");
    EXPECT_EQ(labels[8]->text(), "") << "the now icon stands there";

    scene.graph->setStorageMode(1);
    scene.graph->clearCache();
    scene.fill(1, 1000, 600, flat(30, 20, 0));
    scene.render();
    labels = visibleTimeLabels(*scene.graph);
    // Twelve intervals of five minutes have 13 ends, and 600 / 12 leaves 50 points for each label.
    // The newest sample is at 23:13:14, so the first label stands for 22:13.
    ASSERT_EQ(labels.size(), 13u);
    EXPECT_EQ(labels[0]->width(), 50);
    EXPECT_EQ(labels[0]->text(), "10:13") << "narrow 12-hour labels drop the day period";
    scene.graph->resize(1100, 345);
    scene.render();
    EXPECT_EQ(visibleTimeLabels(*scene.graph)[0]->text(), "10:13 PM");

    PinnedLocale german("de_DE", u"UTC");
    scene.render();
    EXPECT_EQ(visibleTimeLabels(*scene.graph)[0]->text(), "22:13");
}

TEST(HistoryGraph, LabelsAreMadeOnceAndHiddenInTheLiveMode) {
    CpuScene scene(false, 0);
    EXPECT_TRUE(scene.graph->findChildren<NSLabel*>().empty()) << "a live graph has no labels";
    scene.graph->setStorageMode(1);
    const auto made = scene.graph->findChildren<NSLabel*>().size();
    EXPECT_EQ(made, 18u) << "five values and thirteen times";
    // The round ends in mode 1, where it began; no mode on the way may add labels or drop them.
    for (qint64 mode : {2, 3, 7, 1})
        scene.graph->setStorageMode(mode);
    EXPECT_EQ(scene.graph->findChildren<NSLabel*>().size(), made);

    // The live mode has no ticks: no label is placed, none divides by them.
    scene.graph->setStorageMode(0);
    scene.render();
    EXPECT_TRUE(visibleTimeLabels(*scene.graph).empty());
}

// A graph class with a live legend, counting how often it is asked to make it.
class LegendGraph : public HistoryGraph {
public:
    LegendGraph() : HistoryGraph(3, 600) {}
    int legendsMade = 0;

protected:
    void loadLegends() override { ++legendsMade; }
};

TEST(HistoryGraph, LiveLegendsAreMadeOnce) {
    LegendGraph graph;
    graph.setStorageMode(0);
    EXPECT_EQ(graph.legendsMade, 0) << "no legend asked for";
    graph.setLegend(true);
    EXPECT_EQ(graph.legendsMade, 1);
    // Mode 0 comes up three times here, and each return must reuse the legend already made.
    for (qint64 mode : {0, 1, 0, 2, 0})
        graph.setStorageMode(mode);
    EXPECT_EQ(graph.legendsMade, 1);

    LegendGraph history;
    history.setStorageMode(1);
    history.setLegend(true);
    EXPECT_EQ(history.legendsMade, 0) << "history modes show no live legend";
}

TEST(HistoryGraph, SettingTheSameIdentifierAddsNothing) {
    CpuScene scene(false, 1);
    scene.fill(1, 700, 600, flat(30, 20, 0));
    scene.render();
    const double newest = scene.graph->model().cacheEntry(0).sampleid;
    // 700 is already the newest identifier drawn, so no empty point may appear in front of it.
    scene.graph->setLatestSampleID(700);
    scene.render();
    EXPECT_EQ(scene.graph->model().cacheEntry(0).sampleid, newest);
    // Identifiers 701 and 702 continue from 700. Their 80% user share, divided by 100, is the 0.8
    // expected below.
    scene.fill(1, 702, 2, flat(80, 0, 0));
    scene.render();
    EXPECT_EQ(scene.graph->model().cacheEntry(0).sampleid, 702);
    EXPECT_DOUBLE_EQ(scene.graph->model().normalized(0)[0], 0.8);
}

// A history that arrives under identifiers the graph has already drawn as empty: announced before its
// samples, or filling a ring that lagged behind the newest identifier. The graph ends as one that saw
// every sample at once.
TEST(HistoryGraph, SamplesThatArriveUnderTheDrawnNewestAreDrawnInFull) {
    // Shares depend on the identifier alone: 700 always gives 45 user and 5 system. Neighbouring
    // user shares differ, so a sample drawn in the wrong column changes the picture.
    const auto wave = [](qint64 id) {
        return std::make_tuple(double(id * 37 % 60 + 5), double(id * 11 % 9), 0.0);
    };
    const auto feed = [&](CpuScene& scene, qint64 last, int count) {
        const double seconds = double(StorageModes::kSecondsPerSlot[1]);
        // Times follow the identifier, not the batch: 401 is stamped kStart + 401 * 6 seconds
        // whether it opens a batch or sits inside one. With fill, which stamps each batch's first
        // sample kStart, the two scenes could not match.
        const double firstTime = kStart + double(last - count + 1) * seconds;
        ASSERT_TRUE(feedReply(*scene.cpu, cpuHistory(1, last, count, firstTime, seconds, wave)));
    };
    struct Case {
        const char* name;
        int heldBefore; // samples up to 400 the ring holds when the newest identifier 700 is announced
        qint64 last;
        int count;
    };
    // In the first case 101 to 700 arrive after 700 was announced. In the second the ring holds
    // 101 to 400 and then gets 401 to 701, of which only 701 is newer than the points drawn.
    for (const Case& c : {Case{"announced before its samples", 0, 700, 600},
                          Case{"a lagging ring filled up to one past the announced", 300, 701, 301}}) {
        SCOPED_TRACE(c.name);
        CpuScene scene(false, 1);
        if (c.heldBefore > 0)
            feed(scene, 400, c.heldBefore);
        // An identifier without samples: the graph moves on to 700 and draws it with empty points
        // behind it, which the two ASSERTs below confirm before the samples come.
        ASSERT_TRUE(feedReply(*scene.cpu, R"(<ovk><stat type="cpu" interval="1" id="700"/></ovk>)"));
        scene.graph->setLatestSampleID(scene.cpu->idForInterval(1));
        scene.render();
        ASSERT_EQ(scene.graph->model().cacheEntry(0).sampleid, 700);
        ASSERT_TRUE(scene.graph->model().cacheEntry(1).empty);

        feed(scene, c.last, c.count);
        scene.graph->setLatestSampleID(scene.cpu->idForInterval(1));
        const QImage filled = scene.render();
        EXPECT_FALSE(scene.graph->model().cacheEntry(1).empty);

        CpuScene fresh(false, 1);
        // The same samples in a single batch: in the second case 300 + 301 ending at 701 covers
        // 101 to 701. The two pictures must then agree pixel for pixel.
        feed(fresh, c.last, c.heldBefore + c.count);
        fresh.graph->setLatestSampleID(fresh.cpu->idForInterval(1));
        EXPECT_EQ(filled, fresh.render());
    }
}

} // namespace
