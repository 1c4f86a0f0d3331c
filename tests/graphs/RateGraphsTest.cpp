// The two-sided rate graphs: network traffic and disk throughput, their series, peaks, short rate texts,
// live peak legends, axis texts and hover rows.
#include "FakeGraphSource.h"
#include "GraphProbe.h"
#include "graphs/DiskActivityGraph.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/HistoryGraphToolTip.h"
#include "graphs/NetworkGraph.h"
#include "kit/NSLabel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Checks the graphs that draw one rate above a centre line and another below it, from formatted
// texts to rendered pixels. A scene makes the graph by class name over a fake source; fill()
// stores constant rates and announces the newest identifier, and render() draws and returns a
// picture. Peaks, legend texts, axis texts and hover rows are read after render(), since they
// follow from the drawn samples. The two graphs put opposite slots on top, so most expectations
// depend on which slot stands above the line.
constexpr double kKB = 1024;
constexpr double kMB = 1024 * 1024;

// A graph of the named class over one hand-filled source: slot 0 and slot 1 as given, identifiers 1..600.
struct RateScene {
    std::shared_ptr<FakeGraphSource> source = std::make_shared<FakeGraphSource>();
    std::unique_ptr<TwoSidedRateGraph> graph;

    // The cast is unchecked, so the class name must be one that the registry maps to a two-sided
    // rate graph. The storage mode decides whether the live legend rows exist.
    RateScene(const char* graphClass, qint64 mode, QSize size = {680, 345}) {
        graph.reset(static_cast<TwoSidedRateGraph*>(HistoryGraphRegistry::makeGraph(graphClass)));
        graph->setCollectors({source});
        graph->setStorageMode(mode);
        graph->resize(size);
    }
    // Both rates stay constant over the identifiers, so each side's peak equals its rate. The
    // graph gets the newest identifier once the source holds the samples.
    void fill(double slot0, double slot1, qint64 last = 600) {
        source->fill(1, last, {slot0, slot1, 0, 0, 0, 0, 0, 0});
        graph->setLatestSampleID(source->newest);
    }
    QImage render() {
        graph->drawGraph();
        return graph->grab().toImage();
    }
};

TEST(RateGraphs, ShortRateTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double rate;
        bool allowKB;
        qint64 mode;
        const char* network;
    };
    // 1024K is still written in K and 1025K is the first to turn to M. Small figures keep one
    // decimal, as in 50.0K and 9.5M, while 100K and 10M have none. In mode 3, K appears only if
    // allowed: 512 KB/s reads 0.5M without it and zero reads 0M, whereas mode 0 shows K regardless
    // of the flag.
    const Case bandwidth[] = {
        {100 * kKB, false, 0, "100K"},
        {50 * kKB, false, 0, "50.0K"},
        {1024 * kKB, false, 0, "1024K"},
        {1025 * kKB, false, 0, "1.0M"},
        {10 * kMB, false, 0, "10M"},
        {9.5 * kMB, false, 0, "9.5M"},
        {512 * kKB, true, 3, "512K"},
        {512 * kKB, false, 3, "0.5M"},
        {0, false, 3, "0M"},
        {0, true, 3, "0.0K"},
        {1.5 * 1024 * kMB, false, 0, "1.5G"},
        {2 * 1024 * 1024 * kMB, false, 0, "2.0T"},
        // An agent's rate from a counter that went backwards, or no number: nothing moving.
        {-4096, false, 0, "0.0K"},
        {nan, false, 0, "0.0K"},
    };
    for (const Case& c : bandwidth)
        EXPECT_EQ(NetworkGraph::formattedBandwidth(c.rate, c.allowKB, c.mode), c.network) << c.rate;

    // Disk texts round megabytes up: 1025 KB/s is barely over 1 MB/s and already reads 2M.
    // Gigabytes keep one decimal and terabytes two.
    const std::pair<double, const char*> disk[] = {
        {0, "0K"},
        {1024 * kKB, "1024K"},
        {1536 * kKB, "2M"},
        {1025 * kKB, "2M"},
        {1.5 * 1024 * kMB, "1.5G"},
        {2 * 1024 * 1024 * kMB, "2.00T"},
        {-1, "0K"},
        {nan, "0K"},
    };
    for (const auto& [rate, text] : disk)
        EXPECT_EQ(DiskActivityGraph::format(rate), text) << rate;
}

TEST(RateGraphs, MadeByNameWithTwoSidedSeries) {
    struct Case {
        const char* graphClass;
        // The slot drawn above the centre line: 1, the upload, for the network and 0, the read,
        // for the disk.
        int topSlot;
    };
    for (const Case& c : {Case{"NetworkGraph", 1}, Case{"DiskActivityGraph", 0}}) {
        SCOPED_TRACE(c.graphClass);
        RateScene scene(c.graphClass, 0);
        const HistoryGraphConfig& config = scene.graph->config();
        EXPECT_TRUE(config.dynamicPeak && config.individualPeaks && config.drawCenterLine);
        EXPECT_EQ(scene.graph->model().visibleSamples(), 150);
        EXPECT_TRUE(scene.graph->legend());
        ASSERT_EQ(config.graphs.size(), 2u);
        // The series order is fixed, bottom first and top second, whichever slot each one draws.
        // Code that indexes the series must not take the position for the slot number.
        const GraphSeries& bottom = config.graphs[0];
        const GraphSeries& top = config.graphs[1];
        EXPECT_EQ(top.index, c.topSlot);
        EXPECT_EQ(top.keys, std::vector<int>{c.topSlot});
        EXPECT_EQ(top.trackingIndex, c.topSlot);
        EXPECT_TRUE(top.top && top.flip && !top.bottom);
        // With two slots, 1 - topSlot is the other one: 0 for the network, 1 for the disk.
        EXPECT_EQ(bottom.index, 1 - c.topSlot);
        EXPECT_TRUE(bottom.bottom && !bottom.flip && !bottom.top);
        // Slot 0 (download, read) is blue, slot 1 (upload, write) red.
        const GraphSeries& slot0 = c.topSlot == 0 ? top : bottom;
        EXPECT_EQ(slot0.fillColor, GraphColors::kBlue.fill);
        EXPECT_EQ((c.topSlot == 1 ? top : bottom).strokeColor, GraphColors::kRed.stroke);
    }
}

TEST(RateGraphs, UploadGrowsUpAndDownloadHangsDownFromTheMiddle) {
    // Live, with the legend strip: the plot is the upper 325 of 345 points; each half is full at its peak.
    RateScene scene("NetworkGraph", 0);
    scene.fill(3 * kMB, 1 * kMB);
    const QImage image = scene.render();
    // Integer division gives 162, so the pixels tested lie at y 102 and 222, one in each half.
    const int middle = (345 - 20) / 2;
    // The two halves scale separately. On a shared peak of 3 MB/s the upload of 1 MB/s would fill
    // a third of its half, about 54 points, and would not reach this pixel 60 points above the
    // middle.
    EXPECT_EQ(image.pixel(300, middle - 60), GraphColors::kRed.fill.rgb());
    EXPECT_EQ(image.pixel(300, middle + 60), GraphColors::kBlue.fill.rgb());
    EXPECT_EQ(scene.graph->model().peaks[0], 3 * kMB);
    EXPECT_EQ(scene.graph->model().peaks[1], 1 * kMB);
    EXPECT_EQ(scene.graph->model().peak, 3 * kMB) << "the network graph raises its overall peak";

    RateScene disk("DiskActivityGraph", 0);
    // Reads get the smaller rate here, so the upper pixel again depends on a peak of its own for
    // each side.
    disk.fill(1 * kMB, 3 * kMB);
    const QImage diskImage = disk.render();
    EXPECT_EQ(diskImage.pixel(300, middle - 60), GraphColors::kBlue.fill.rgb()) << "reads on top";
    EXPECT_EQ(diskImage.pixel(300, middle + 60), GraphColors::kRed.fill.rgb());
    EXPECT_EQ(disk.graph->model().peak, 0) << "the disk graph keeps its overall peak";
}

TEST(RateGraphs, LivePeakLegends) {
    struct Case {
        const char* graphClass;
        const char* left;
        const char* right;
        const char* leftValue;
        const char* rightValue;
    };
    // Legend rows are numbered by position, left then right, not by slot: the network's left row
    // shows slot 1 (200K), the disk's left row shows slot 0 (50K). The same 50 KB/s reads 50.0K in
    // the network's format and 50K in the disk's.
    const Case cases[] = {
        {"NetworkGraph", "Peak Up", "Peak Down", "200K", "50.0K"},
        {"DiskActivityGraph", "Peak Read", "Peak Write", "50K", "200K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphClass);
        RateScene history(c.graphClass, 1);
        EXPECT_TRUE(history.graph->findChildren<GraphLegendRow*>().empty()) << "history modes make none";

        RateScene scene(c.graphClass, 0, {320, 89});
        TwoSidedRateGraph& graph = *scene.graph;
        ASSERT_NE(graph.legendRow(0), nullptr);
        EXPECT_EQ(graph.legendRow(0)->label()->text(), c.left);
        EXPECT_EQ(graph.legendRow(1)->label()->text(), c.right);
        // Slot 0 (download, read) at 50 KB/s, slot 1 (upload, write) at 200 KB/s.
        scene.fill(50 * kKB, 200 * kKB);
        scene.render();
        // Two equal rows 5 points from the sides and the bottom, 10 points apart.
        EXPECT_EQ(graph.legendRow(0)->geometry(), QRect(5, 69, 150, 15));
        EXPECT_EQ(graph.legendRow(1)->geometry(), QRect(165, 69, 150, 15));
        EXPECT_EQ(graph.legendRow(0)->value()->text(), c.leftValue);
        EXPECT_EQ(graph.legendRow(1)->value()->text(), c.rightValue);
    }
}

TEST(RateGraphs, EmptyPointsGiveZeroPeaksAndZeroTexts) {
    RateScene scene("NetworkGraph", 0);
    // The source names a newest identifier but holds no samples, so the points exist without
    // values. Their peaks must come out as 0 rather than as something left unset.
    scene.source->newest = 600;
    scene.graph->setLatestSampleID(600);
    scene.render();
    EXPECT_EQ(scene.graph->model().peaks[0], 0);
    EXPECT_EQ(scene.graph->model().peaks[1], 0);
    EXPECT_EQ(scene.graph->legendRow(0)->value()->text(), "0.0K");
}

TEST(RateGraphs, AxisTextsRunFromTheBottomPeakThroughZeroToTheTopPeak) {
    RateScene small("NetworkGraph", 2);
    small.fill(400 * kKB, 800 * kKB);
    small.render();
    // Five texts: the bottom peak, half of it, zero, half of the top peak and the top peak. Here
    // 400K and 200K belong to the download, 400K and 800K to the upload.
    EXPECT_EQ(GraphProbe::axisTexts(*small.graph), (QStringList{"400K", "200K", "0.0K", "400K", "800K"}))
        << "peaks under 1 MB/s allow K in a history mode";

    RateScene large("NetworkGraph", 2);
    large.fill(3 * kMB, 0.6 * kMB);
    large.render();
    // Both sides share one choice of unit. The upload's 0.6 MB/s alone would allow K, but the
    // download's 3 MB/s is over the limit, so zero and the upper texts are in M too.
    EXPECT_EQ(GraphProbe::axisTexts(*large.graph), (QStringList{"3.0M", "1.5M", "0M", "0.3M", "0.6M"}));

    RateScene disk("DiskActivityGraph", 2);
    disk.fill(3 * kMB, 1536 * kKB);
    disk.render();
    // The write peak of 1.5 MB/s reads 2M after rounding up while its half is exactly 768K. Half
    // of the 3 MB/s read peak, 1.5 MB/s, also reads 2M.
    EXPECT_EQ(GraphProbe::axisTexts(*disk.graph), (QStringList{"2M", "768K", "0K", "2M", "3M"}))
        << "writes at the bottom";
}

TEST(RateGraphs, ToolTipShowsBothRatesOfThePoint) {
    RateScene scene("NetworkGraph", 1);
    // Samples of four identifiers make one point: 2 and 6 KB/s average 4 KB/s.
    for (qint64 id = 1; id <= 600; ++id)
        scene.source->samples[id] = {1000.0 + double(id), {id % 2 ? 2 * kKB : 6 * kKB, 3 * kMB, 0, 0}};
    scene.source->newest = 600;
    scene.graph->setLatestSampleID(600);
    scene.render();
    // The upper half of the plot is the upload series.
    GraphProbe::moveTo(*scene.graph, {600, 100});
    HistoryGraphToolTip* panel = scene.graph->toolTip();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisibleTo(scene.graph.get()));
    EXPECT_EQ(panel->height(), 90);
    // In the network's hover panel row 1 is the upload, unlike the legend, where the upload is row
    // 0.
    GraphLegendRow* upload = scene.graph->toolTipRow(1);
    GraphLegendRow* download = scene.graph->toolTipRow(0);
    EXPECT_EQ(upload->label()->text(), "Upload");
    EXPECT_LT(upload->y(), download->y()) << "the top series is the top row";
    EXPECT_EQ(download->value()->text(), "4KB/s");
    EXPECT_EQ(upload->value()->text(), "3.0MB/s");
    EXPECT_GE(panel->width(), 120);
}

TEST(RateGraphs, NegativeAndMissingRatesDrawNothingAndCountAsZero) {
    RateScene scene("NetworkGraph", 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    scene.fill(-5000, nan);
    scene.render();
    EXPECT_EQ(scene.graph->model().peaks[0], 0);
    EXPECT_EQ(scene.graph->model().peaks[1], 0);
    // This point lies in the lower half, yet both rows are filled in, since the panel reports the
    // two sides together.
    GraphProbe::moveTo(*scene.graph, {600, 300});
    ASSERT_NE(scene.graph->toolTipRow(0), nullptr);
    EXPECT_EQ(scene.graph->toolTipRow(0)->value()->text(), "0KB/s");
    EXPECT_EQ(scene.graph->toolTipRow(1)->value()->text(), "0KB/s");
}

} // namespace
