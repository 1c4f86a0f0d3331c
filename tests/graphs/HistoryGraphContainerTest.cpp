/*
 * Checks a row of seven tabs above a history graph: how the tabs divide the width, and how
 * choosing one changes the graph's storage mode, empties its cache and fetches that mode's newest
 * identifier. Replies fed to a real CPU collector give two modes different newest identifiers, so
 * a graph that kept the old mode's data would be noticed. The container must also work without
 * collectors and without a graph.
 */
#include "graphs/HistoryGraphContainer.h"

#include "CollectorReplies.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/CPUGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/VNKButton.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

TEST(HistoryGraphContainer, TabsShareTheRow) {
    const auto frames = HistoryGraphContainer::tabFrames(660);
    // Six gaps of 5 leave 630 of the 660 points, or 90 for each tab, so tabs start 95 apart.
    for (int i = 0; i < HistoryGraphContainer::kTabs; ++i)
        EXPECT_EQ(frames[size_t(i)], QRect(i * 95, 0, 90, 29)) << i;
    const auto uneven = HistoryGraphContainer::tabFrames(500);
    EXPECT_EQ(uneven[0].left(), 0);
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and the - 1 in
    // the gaps below. The 470 points left for seven tabs do not divide evenly, so widths may
    // differ by one.
    EXPECT_EQ(uneven[6].right() + 1, 500) << "no outer margins";
    for (size_t i = 1; i < uneven.size(); ++i) {
        EXPECT_EQ(uneven[i].left() - uneven[i - 1].right() - 1, 5) << i;
        EXPECT_LE(std::abs(uneven[i].width() - uneven[0].width()), 1) << i;
    }

    std::unique_ptr<HistoryGraphContainer> container(HistoryGraphContainer::make("CPUGraph", 1, {}));
    container->resize(680, 400);
    // The container is never shown; grabbing it delivers the pending resize before the frames are
    // read.
    container->grab();
    ASSERT_EQ(container->buttons().size(), 7u);
    EXPECT_EQ(container->buttons()[0]->title(), "1 Hour");
    EXPECT_EQ(container->buttons()[6]->title(), "12 Months");
    EXPECT_EQ(container->buttons()[1]->mapTo(container.get(), QPoint(0, 0)), QPoint(10 + 95, 10));
    // Below the tabs: 10 of margin, 29 of tab and 10 more make 49, and 341 of height ends 10 above
    // the bottom.
    EXPECT_EQ(container->graphConstainer()->geometry(), QRect(0, 49, 680, 341));
    EXPECT_EQ(container->graph()->graph()->geometry(), QRect(0, 0, 680, 341));
}

TEST(HistoryGraphContainer, ATabShowsItsStorageModeAfresh) {
    auto cpu = std::make_shared<CPUStatCollector>();
    const auto shares = [](qint64) { return std::make_tuple(40.0, 10.0, 0.0); };
    ASSERT_TRUE(feedReply(*cpu, cpuHistory(1, 900, 100, 1700000000, 6, shares)));
    // Newest identifier 77 here against 900 in mode 1 tells the two modes apart.
    ASSERT_TRUE(feedReply(*cpu, cpuHistory(4, 77, 50, 1700000000, 4320, shares)));

    std::unique_ptr<HistoryGraphContainer> container(
        HistoryGraphContainer::make("CPUGraph", 1, {graphSource(cpu)}));
    HistoryGraph* graph = container->graph()->graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->storageMode(), 1) << "the first tab is chosen";
    EXPECT_EQ(graph->latestSampleID(), 900);
    EXPECT_TRUE(graph->breakStroke);
    EXPECT_EQ(graph->totalGraphs, 1);
    graph->drawGraph();
    EXPECT_EQ(graph->model().cacheEntry(0).sampleid, 900);

    // Runs the button's own action, so the link from the button to the graph is tested too.
    container->buttons()[3]->tapaction().performAction();
    EXPECT_EQ(graph->storageMode(), 4) << "\"30 Days\"";
    // Identifier 0 marks an entry not yet filled; the next drawing fills it again.
    EXPECT_EQ(graph->model().cacheEntry(0).sampleid, 0) << "the cache was emptied";
    EXPECT_EQ(graph->latestSampleID(), 77);
    for (int i = 0; i < HistoryGraphContainer::kTabs; ++i)
        EXPECT_EQ(container->buttons()[size_t(i)]->isSelected(), i == 3) << i;
    graph->drawGraph();
    EXPECT_EQ(graph->model().cacheEntry(0).sampleid, 77);

    // Compares with the count just before, so it does not matter how many other owners there are.
    const long owners = cpu.use_count();
    container.reset();
    EXPECT_EQ(cpu.use_count(), owners - 1) << "the graph let go of its collector";
}

TEST(HistoryGraphContainer, WithoutCollectorsOrGraph) {
    std::unique_ptr<HistoryGraphContainer> empty(HistoryGraphContainer::make("CPUGraph", 1, {}));
    EXPECT_EQ(empty->graph()->graph()->latestSampleID(), 0);
    empty->selectGraph(2);
    EXPECT_EQ(empty->graph()->graph()->storageMode(), 3);

    // An unregistered class name yields a container with no graph, and its tabs must still be
    // selectable.
    std::unique_ptr<HistoryGraphContainer> unknown(HistoryGraphContainer::make("NoSuchGraph", 1, {}));
    EXPECT_EQ(unknown->graph()->graph(), nullptr);
    unknown->selectGraph(1);
    EXPECT_TRUE(unknown->buttons()[1]->isSelected());
}

} // namespace
