// The volume space graph: used space as a share of the size, from an agent's history of one volume.
#include "graphs/DiskGraph.h"

#include "CollectorReplies.h"
#include "PinnedLocale.h"
#include "collectors/DisksStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

constexpr double kStart = 1700000000;

struct VolumeScene {
    std::shared_ptr<DisksStatCollector> disks = std::make_shared<DisksStatCollector>();
    std::unique_ptr<DiskGraph> graph{static_cast<DiskGraph*>(HistoryGraphRegistry::makeGraph("DiskGraph"))};

    // 600 samples of "1 Hour" of one volume, each with that used space and size.
    explicit VolumeScene(double used, double size) {
        std::string samples;
        for (int id = 101; id <= 700; ++id) {
            samples += "<s id=\"" + std::to_string(id) + "\" time=\"" +
                       std::to_string(kStart + (id - 101) * 6) + "\" u=\"" + std::to_string(used) +
                       "\" f=\"" + std::to_string(size - used) + "\" s=\"" + std::to_string(size) + "\"/>";
        }
        EXPECT_TRUE(
            feedReply(*disks, R"(<ovk><stat type="disks" interval="0"><item uuid="v1" n="Data"/></stat>)"
                              R"(<stat type="disks" interval="1" id="700"><item uuid="v1" samples="600">)" +
                                  samples + "</item></stat></ovk>"));
        graph->setCollectors({graphSource(disks->findItem("v1"))});
        graph->setStorageMode(1);
        // In "1 Hour" at 680 x 345 the plot is exactly 600 x 300 at (60, 0).
        graph->resize(680, 345);
        graph->setLatestSampleID(disks->findItem("v1")->idForInterval(1));
        graph->drawGraph();
    }
    QString hoverText() {
        const QPointF position(359.5, 200);
        QMouseEvent move(QEvent::MouseMove, position, graph->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(graph.get(), &move);
        return graph->toolTipUsed() ? graph->toolTipUsed()->value()->text() : QString("(no tool-tip)");
    }
};

TEST(DiskGraph, OneBlueSeriesOfUsedOverSize) {
    ASSERT_TRUE(HistoryGraphRegistry::classNames().contains("DiskGraph"));
    VolumeScene scene(1, 2);
    const auto& series = scene.graph->config().graphs;
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].keys, std::vector<int>{0});
    EXPECT_EQ(series[0].peakIndex, 2);
    EXPECT_EQ(series[0].fillColor, GraphColors::kBlue.fill);
    EXPECT_FALSE(scene.graph->config().dynamicPeak);
    EXPECT_EQ(scene.graph->model().visibleSamples(), 600);
}

TEST(DiskGraph, AQuarterUsedFillsAQuarterAndSaysSo) {
    PinnedLocale locale("en_US");
    VolumeScene scene(125e9, 500e9);
    const QImage image = scene.graph->grab().toImage();
    const QRgb blue = GraphColors::kBlue.fill.rgb();
    for (int x : {70, 360, 650}) {
        // The plot's bottom is at y 300; a quarter of its 300 points is 75.
        EXPECT_EQ(image.pixel(x, 290), blue) << x;
        EXPECT_EQ(image.pixel(x, 230), blue) << x;
        EXPECT_NE(image.pixel(x, 215), blue) << x;
    }
    EXPECT_EQ(scene.hoverText(), "25.0%");
    HistoryGraphToolTip* panel = scene.graph->toolTip();
    EXPECT_EQ(panel->height(), 75);
    EXPECT_EQ(scene.graph->toolTipUsed()->label()->text(), "Used");
}

TEST(DiskGraph, AVolumeWithoutSizeIsNoDivisionByZero) {
    PinnedLocale locale("en_US");
    VolumeScene empty(0, 0);
    EXPECT_EQ(empty.hoverText(), "0.0%");
    // Used space without a size is measured against one byte, as drawn: the area reaches the top.
    VolumeScene sizeless(1, 0);
    EXPECT_EQ(sizeless.graph->grab().toImage().pixel(360, 5), GraphColors::kBlue.fill.rgb());
    EXPECT_EQ(sizeless.hoverText(), "100.0%");
}

} // namespace
