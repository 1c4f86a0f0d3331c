// The memory graph: its four configurations, the shares of total memory it draws, and its hover panels.
#include "graphs/MemoryGraph.h"

#include "CollectorReplies.h"
#include "PinnedLocale.h"
#include "collectors/MemoryStatCollector.h"
#include "collectors/StorageModes.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphRegistry.h"
#include "kit/NSLabel.h"
#include "kit/ValueFormat.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Feeds a memory collector with made-up history replies and checks how the graph sets up its
// series, scales them against the total and words its hover panel. A scene builds the graph
// through the registry; fill() sends samples through the collector and draws them, then hover()
// sends a mouse move that brings up the panel. The panel's values come from those samples, so
// fill() has to run before hover(). The configuration test needs neither and reads a bare scene.
constexpr double kGiB = 1024.0 * 1024 * 1024;

struct MemoryScene {
    std::shared_ptr<MemoryStatCollector> memory = std::make_shared<MemoryStatCollector>();
    std::unique_ptr<MemoryGraph> graph;

    // Without a configuration the graph stays as the registry made it. Platform and configuration
    // are set before the collector is attached, and the scene owns the pointer that makeGraph
    // returns.
    explicit MemoryScene(void (MemoryGraph::*configuration)() = nullptr, qint64 platform = 7) {
        graph.reset(static_cast<MemoryGraph*>(HistoryGraphRegistry::makeGraph("MemoryGraph")));
        graph->setServerPlatform(platform);
        if (configuration)
            (graph.get()->*configuration)();
        graph->setCollectors({graphSource(memory)});
        graph->setStorageMode(1);
        graph->resize(680, 345);
    }
    // The lambda ignores the identifier, so all samples carry the same attributes and the expected
    // values do not depend on which point is hovered. ASSERT_TRUE needs a void function; its
    // failure leaves fill() but not the calling test.
    void fill(const std::string& attributes) {
        ASSERT_TRUE(feedReply(
            *memory, history("memory", 1, 1000, 600, 1700000000, 6, [&](qint64) { return attributes; })));
        // The identifier is read after the reply has been taken in and handed over before drawing,
        // so that the drawing covers the samples just fed.
        graph->setLatestSampleID(memory->idForInterval(1));
        graph->drawGraph();
    }
    // sendEvent delivers on the spot and leaves the event with its caller, so the event can live
    // on the stack and the panel can be checked right after the call.
    void hover() {
        QMouseEvent move(QEvent::MouseMove, QPointF(359.5, 200), graph->mapToGlobal(QPointF(359.5, 200)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(graph.get(), &move);
    }
};

TEST(MemoryGraph, ConfigurationsDrawSharesOfTotalMemory) {
    struct Case {
        const char* name;
        void (MemoryGraph::*configuration)();
        std::vector<std::vector<int>> keys;
        QColor topStroke;
        QString label;
    };
    // Stacked series run from the largest sum to the smallest: {11, 10, 13} contains {11, 10},
    // which contains {10}. Series 0 is therefore the top of the stack, and its stroke is the one
    // compared.
    const Case cases[] = {
        {"pressure by default", nullptr, {{10, 13}}, GraphColors::kBrightBlue.stroke, "Pressure"},
        {"Windows", &MemoryGraph::configureWindows, {{2}}, GraphColors::kBlue.stroke, "Used"},
        {"Unix family", &MemoryGraph::configureLinux, {{2}}, GraphColors::kBlue.stroke, "Used"},
        {"traditional",
         &MemoryGraph::configureTraditionalWithCompressed,
         {{11, 10, 13}, {11, 10}, {10}},
         GraphColors::kBrightPurple.stroke,
         "Pressure"},
        {"traditional without compressed",
         &MemoryGraph::configureTraditional,
         {{11, 10}, {10}},
         GraphColors::kBrightRed.stroke,
         "Pressure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScene scene(c.configuration);
        const auto& series = scene.graph->config().graphs;
        ASSERT_EQ(series.size(), c.keys.size());
        for (size_t i = 0; i < series.size(); ++i) {
            EXPECT_EQ(series[i].index, int(i));
            EXPECT_EQ(series[i].keys, c.keys[i]);
            EXPECT_EQ(series[i].peakIndex, 0) << "a share of the total";
        }
        EXPECT_EQ(series[0].strokeColor, c.topStroke);
        EXPECT_EQ(scene.graph->toolTipLabel(), c.label);
        EXPECT_EQ(scene.graph->trackingIndex(), 0);
        EXPECT_FALSE(scene.graph->config().dynamicPeak);
    }
}

TEST(MemoryGraph, ATotalOfNothingDividesByOne) {
    MemoryScene scene(&MemoryGraph::configureLinux, 2);
    scene.fill("to=\"4096\" u=\"1024\"");
    EXPECT_DOUBLE_EQ(scene.graph->model().normalized(0)[0], 0.25);
    MemoryScene empty(&MemoryGraph::configureLinux, 2);
    // A total of 0 is replaced by 1, so 0.5 used gives 0.5 / 1. The fraction keeps the expected
    // value apart from both an empty and a full graph.
    empty.fill("to=\"0\" u=\"0.5\"");
    EXPECT_DOUBLE_EQ(empty.graph->model().normalized(0)[0], 0.5);
}

TEST(MemoryGraph, ToolTipShowsOneValueOrTheThreeAmounts) {
    PinnedLocale locale("en_US");
    // Wired and compressed make 2 + 1 of 16 GiB, or 18.75 percent, which the pressure panel rounds
    // to 19%.
    const std::string sample = "to=\"" + std::to_string(16 * kGiB) + "\" u=\"" + std::to_string(6 * kGiB) +
                               "\" w=\"" + std::to_string(2 * kGiB) + "\" a=\"" + std::to_string(3 * kGiB) +
                               "\" c=\"" + std::to_string(kGiB) + "\"";
    struct Case {
        const char* name;
        void (MemoryGraph::*configuration)();
        qint64 platform;
        QString label;
        QString value;
    };
    const Case single[] = {
        {"desktop pressure: wired and compressed, a whole percentage", nullptr, 7, "Pressure", "19%"},
        {"Windows: the used amount", &MemoryGraph::configureWindows, 5, "Used", formatSize(6 * kGiB)},
        {"Unix family: the used amount", &MemoryGraph::configureLinux, 2, "Used", formatSize(6 * kGiB)},
    };
    for (const Case& c : single) {
        SCOPED_TRACE(c.name);
        MemoryScene scene(c.configuration, c.platform);
        scene.fill(sample);
        scene.hover();
        ASSERT_NE(scene.graph->toolTipValue(), nullptr);
        EXPECT_EQ(scene.graph->toolTipValue()->label()->text(), c.label);
        EXPECT_EQ(scene.graph->toolTipValue()->value()->text(), c.value);
        EXPECT_EQ(scene.graph->toolTip()->height(), 75);
        // The two forms of the panel exclude each other: a single-value panel has null wired rows,
        // and the stacked one below has a null value row.
        EXPECT_EQ(scene.graph->toolTipWired(), nullptr);
    }

    MemoryScene stacked(&MemoryGraph::configureTraditionalWithCompressed, 7);
    stacked.fill(sample);
    stacked.hover();
    ASSERT_NE(stacked.graph->toolTipWired(), nullptr);
    EXPECT_EQ(stacked.graph->toolTipValue(), nullptr);
    EXPECT_EQ(stacked.graph->toolTipWired()->value()->text(), formatSize(2 * kGiB));
    EXPECT_EQ(stacked.graph->toolTipActive()->value()->text(), formatSize(3 * kGiB));
    EXPECT_EQ(stacked.graph->toolTipCompressed()->value()->text(), formatSize(kGiB));
    // Widget y grows downwards, so the smaller y is the higher row.
    EXPECT_LT(stacked.graph->toolTipCompressed()->y(), stacked.graph->toolTipWired()->y())
        << "top of the stack";
    // Three rows instead of one add two times 15 points to the height of 75.
    EXPECT_EQ(stacked.graph->toolTip()->height(), 105);
    const int width = stacked.graph->toolTip()->width();
    EXPECT_GE(width, 120);
    EXPECT_LE(width, 250);
}

} // namespace
