// The load average graph: its series, its scale rounded up from the highest average, the legends that
// name it, the lines kept to the short time ranges, and the hover rows.
#include "graphs/LoadAverageGraph.h"

#include "CollectorReplies.h"
#include "PinnedLocale.h"
#include "collectors/LoadStatCollector.h"
#include "collectors/StorageModes.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphRegistry.h"
#include "kit/NSLabel.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

constexpr double kStart = 1700000000;

struct Averages {
    double one;
    double five;
    double fifteen;
};

// Puts a real load collector behind a graph made by its registered name. The collector starts
// empty, so a scene that is never filled shows the graph without data.
struct LoadScene {
    std::shared_ptr<LoadStatCollector> load = std::make_shared<LoadStatCollector>();
    std::unique_ptr<LoadAverageGraph> graph;

    explicit LoadScene(qint64 mode, QSize size = {680, 345}) {
        // The cast checks nothing, so the registry must make exactly this class for the name.
        graph.reset(static_cast<LoadAverageGraph*>(HistoryGraphRegistry::makeGraph("LoadAverageGraph")));
        graph->setCollectors({graphSource(load)});
        graph->setStorageMode(mode);
        graph->resize(size);
    }
    // Feeds count samples with the same three averages through the reply parser. A failed
    // ASSERT_TRUE leaves only this method, before the latest identifier is set, and the calling
    // test runs on.
    void fill(qint64 mode, int count, Averages averages) {
        const double seconds = double(StorageModes::kSecondsPerSlot[size_t(mode)]);
        ASSERT_TRUE(feedReply(*load, history("load", mode, 1000, count, kStart, seconds, [&](qint64) {
            return "one=\"" + std::to_string(averages.one) + "\" fv=\"" + std::to_string(averages.five) +
                   "\" ff=\"" + std::to_string(averages.fifteen) + "\"";
        })));
        // Comes after the reply, because the collector knows its newest identifier only then.
        graph->setLatestSampleID(load->idForInterval(mode));
    }
    // The drawing comes before the grab, and tests read the peak and the labels only after this
    // call.
    QImage render() {
        graph->drawGraph();
        return graph->grab().toImage();
    }
    // The value labels at the left, bottom to top.
    QStringList valueLabels() const {
        // The alignment picks out the value labels among the graph's direct children; the live
        // legend, for one, is centered. Since y grows downwards, the largest y comes first and the
        // texts start with the lowest value.
        std::vector<NSLabel*> labels;
        for (NSLabel* label : graph->findChildren<NSLabel*>(Qt::FindDirectChildrenOnly))
            if (label->alignment() == TextAlignment::Right)
                labels.push_back(label);
        std::sort(labels.begin(), labels.end(), [](NSLabel* a, NSLabel* b) { return a->y() > b->y(); });
        QStringList texts;
        for (NSLabel* label : labels)
            texts << label->text();
        return texts;
    }
};

TEST(LoadAverageGraph, MadeByNameWithAFilledAverageAndTwoLines) {
    LoadScene scene(1);
    const auto& series = scene.graph->config().graphs;
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].keys, std::vector<int>{0});
    EXPECT_EQ(series[0].fillColor, GraphColors::kBlue.fill);
    EXPECT_FALSE(series[0].storageModeLimit);
    // Both lines have a stroke and no fill, and their limit of 1 leaves them out of the longer
    // ranges.
    for (size_t line : {1u, 2u}) {
        EXPECT_EQ(series[line].index, int(line));
        EXPECT_EQ(series[line].keys, std::vector<int>{int(line)});
        EXPECT_FALSE(series[line].fillColor) << "a line only";
        EXPECT_EQ(series[line].storageModeLimit, 1);
    }
    EXPECT_EQ(series[1].strokeColor, GraphColors::kRed.stroke);
    EXPECT_TRUE(scene.graph->config().dynamicPeak);
    EXPECT_EQ(scene.graph->model().visibleSamples(), 150);
    // Switching the legend off has no effect on this graph.
    scene.graph->setLegend(false);
    EXPECT_TRUE(scene.graph->legend()) << "the live graph always names its peak";
}

TEST(LoadAverageGraph, TheScaleIsTheHighestAverageRoundedUp) {
    struct Case {
        const char* name;
        int samples;
        Averages averages;
        double peak;
        QStringList legends;
    };
    // The peak is the highest of the three averages rounded up to a whole number: 2.01 gives 3,
    // while 2 stays 2. The labels are quarters of it with one decimal, so a peak of 3 gives 0.75
    // and 2.25, shown as 0.8 and 2.2. Without samples the peak is 0, and so is each label.
    const Case cases[] = {
        {"just above 2", 600, {2.01, 1.5, 1}, 3, {"0.0", "0.8", "1.5", "2.2", "3.0"}},
        {"exactly 2", 600, {2, 1.5, 1}, 2, {"0.0", "0.5", "1.0", "1.5", "2.0"}},
        {"the 15-minute line is highest", 600, {0.5, 0.7, 3.2}, 4, {"0.0", "1.0", "2.0", "3.0", "4.0"}},
        {"nothing to show", 0, {0, 0, 0}, 0, {"0.0", "0.0", "0.0", "0.0", "0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the 24-hour range the lines are not drawn, but they still set the scale.
        LoadScene history(2);
        if (c.samples > 0)
            history.fill(2, c.samples, c.averages);
        history.render();
        EXPECT_EQ(history.graph->model().peak, c.peak);
        EXPECT_EQ(history.valueLabels(), c.legends);

        LoadScene live(0, {290, 133});
        if (c.samples > 0)
            live.fill(0, c.samples, c.averages);
        live.render();
        ASSERT_NE(live.graph->legendField(), nullptr);
        // The peak is a whole number, and arg writes it without decimals, as in "Peak Load: 3".
        EXPECT_EQ(live.graph->legendField()->text(), QString("Peak Load: %1").arg(c.peak));
    }
}

// The brightest grey in a few rows around y at x: the line of the 15-minute average is grey.
int greyAround(const QImage& image, int x, int y) {
    int strongest = 0;
    for (int row = y - 3; row <= y + 3; ++row) {
        const QColor color = image.pixelColor(x, row);
        // Red and blue close together mean a grey, whose red channel then serves as its
        // brightness. Strongly colored pixels, such as those of the blue area, are passed over.
        // The rows y - 3 to y + 3 must lie within the image.
        if (std::abs(color.red() - color.blue()) < 30)
            strongest = std::max(strongest, color.red());
    }
    return strongest;
}

TEST(LoadAverageGraph, TheLinesStandOnlyInTheShortRanges) {
    // At 680 x 345 the history plot is exactly 600 x 300 at (60, 0): 2.4 of a peak of 3 is 60 points down.
    for (qint64 mode : {1, 2}) {
        SCOPED_TRACE(mode);
        LoadScene scene(mode);
        // The averages keep the three series apart: 2.4 sets the peak to 3, its line runs 300 -
        // 240 = 60 rows down, the filled 1 reaches up to row 200, and the 0.5 line lies near row
        // 250. Nothing but the grey line should color row 60.
        scene.fill(mode, 600, {1, 0.5, 2.4});
        const QImage image = scene.render();
        EXPECT_EQ(image.pixel(360, 290), GraphColors::kBlue.fill.rgb()) << "the filled 1-minute average";
        // A line of one point over two rows of pixels, at half strength each.
        if (mode == 1)
            EXPECT_GT(greyAround(image, 360, 60), 60);
        else
            EXPECT_LT(greyAround(image, 360, 60), 40);
    }
}

TEST(LoadAverageGraph, TheLiveLegendStandsAtTheBottomAcrossTheGraph) {
    LoadScene scene(0, {290, 133});
    scene.render();
    NSLabel* legend = scene.graph->legendField();
    ASSERT_NE(legend, nullptr);
    // The legend is 15 high and ends 5 above the bottom edge, at y = 113 here and 180 after the
    // resize. The same label is checked both times, so it has to be moved rather than replaced.
    EXPECT_EQ(legend->geometry(), QRect(0, 133 - 5 - 15, 290, 15));
    EXPECT_EQ(legend->alignment(), TextAlignment::Center);
    scene.graph->resize(400, 200);
    scene.render();
    EXPECT_EQ(legend->geometry(), QRect(0, 200 - 5 - 15, 400, 15));
    // Goes to the history modes and back twice, ending in live mode. A legend or a set of labels
    // made anew on a switch would raise the count below.
    for (qint64 mode : {1, 0, 2, 0})
        scene.graph->setStorageMode(mode);
    EXPECT_EQ(scene.graph->findChildren<NSLabel*>(Qt::FindDirectChildrenOnly).size(), 1u + 18u)
        << "one legend, made once, and the history labels";
}

TEST(LoadAverageGraph, ToolTipShowsTheThreeAverages) {
    // Pinned before the graph is made, so the expected texts can rely on a decimal point.
    PinnedLocale locale("en_US");
    LoadScene scene(1);
    scene.fill(1, 600, {1.25, 0.75, 0.55});
    scene.render();
    // The position lies inside the plot, which spans x from 60 to 660 at this size. The event is
    // sent straight to the graph, so no real pointer is needed.
    QMouseEvent move(QEvent::MouseMove, QPointF(359.5, 200), scene.graph->mapToGlobal(QPointF(359.5, 200)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(scene.graph.get(), &move);
    ASSERT_NE(scene.graph->toolTip(), nullptr);
    EXPECT_EQ(scene.graph->toolTip()->height(), 105);
    const char* const labels[] = {"1 min", "5 min", "15 min"};
    // 1.25 and 0.75 lie exactly halfway between two decimals and go to the even digit, 1.2 and
    // 0.8.
    const char* const values[] = {"1.2", "0.8", "0.6"};
    double widest = 0;
    for (int row = 0; row < 3; ++row) {
        GraphLegendRow* item = scene.graph->toolTipRow(row);
        EXPECT_EQ(item->label()->text(), labels[row]);
        EXPECT_EQ(item->value()->text(), values[row]);
        EXPECT_EQ(item->label()->x(), 0) << "a text row, no swatch";
        // The rows stand at 50, 65 and 80, so the last one ends at 95, 10 above the bottom of the
        // 105 high tool tip.
        EXPECT_EQ(item->y(), 50 + 15 * row);
        widest = std::max(widest, item->label()->sizeWithAttributes().width());
    }
    // The width follows the widest label plus 89, rounded up, but is at least 120, which holds for
    // labels up to 31 wide.
    EXPECT_EQ(scene.graph->toolTip()->width(), int(std::ceil(std::max(120.0, widest + 89))));
}

} // namespace
