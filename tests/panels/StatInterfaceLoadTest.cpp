// The load panel: its averages row, its tile in the two display modes, which servers offer the history
// page, and the page itself.
#include "panels/StatInterfaceLoad.h"

#include "ServerFixture.h"
#include "TestSupport.h"
#include "graphs/HistoryGraph.h"
#include "graphs/LoadAverageGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/ServerColumnView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

namespace {

// Connects a server with one load sample and reads the averages row back as text.
class LoadPanel : public ServerFixture {
protected:
    StatInterfaceLoad* panel() { return qobject_cast<StatInterfaceLoad*>(server->interfaceWithKey("load")); }
    QString value() { return panel()->object<StatInterfaceTextItem>("text")->value()->text(); }
    // Builds a reply with one sample, whose id stands on both the statistic and the sample. The
    // mode is sent as the interval: 0 is the live reading, higher numbers are history ranges.
    static std::string load(int identifier, double one, double five, double fifteen, int mode = 0) {
        const std::string id = std::to_string(identifier);
        return "<stat type=\"load\" interval=\"" + std::to_string(mode) + "\" id=\"" + id +
               "\" samples=\"1\"><s id=\"" + id + "\" one=\"" + std::to_string(one) + "\" fv=\"" +
               std::to_string(five) + "\" ff=\"" + std::to_string(fifteen) + "\"/></stat>";
    }
    // The three averages differ in size on purpose, so the row shows each of the number formats.
    // Later samples need an id above 100 to count as newer.
    void connectSelected(qint64 platform) {
        connectAs(platform, load(100, 0.52, 12.345, 123.4));
        server->didSelect();
        server->forceInterfaceUpdate();
        server->viewController()->view()->show();
    }
};

TEST(LoadText, DecimalsByMagnitude) {
    // Two decimals below 10, one from 10 and none from 100. The cases sit on both sides of each
    // limit: 9.994 gives 9.99 and 10 gives 10.0; a negative value keeps two decimals.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},     {0.52, "0.52"}, {9.994, "9.99"}, {10, "10.0"},    {12.345, "12.3"},
        {99.94, "99.9"}, {100, "100"},   {123.4, "123"},  {-0.5, "-0.50"},
    };
    for (const auto& [load, text] : cases)
        EXPECT_EQ(StatInterfaceLoad::formatLoad(load), text) << load;
}

TEST_F(LoadPanel, TheRowShowsTheThreeNewestAverages) {
    connectSelected(7);
    EXPECT_EQ(value(), "0.52, 12.3, 123");
    reply(load(101, 1, 2, 3));
    EXPECT_EQ(value(), "1.00, 2.00, 3.00");
    // The graph takes in the new sample even though the tile is in the small mode and doesn't show
    // it.
    EXPECT_EQ(panel()->graphItem()->graph()->latestSampleID(), 101);
    panel()->collectorUpdatedForInterval(nullptr, 0);
    EXPECT_EQ(value(), "1.00, 2.00, 3.00") << "a forced update without the collector changes nothing";
}

TEST_F(LoadPanel, TheLargeModeAddsTheLiveGraph) {
    connectSelected(7);
    StatsSectionsBackground* tile = panel()->view();
    StatInterfaceGraphItem* graph = panel()->graphItem();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->parentWidget(), nullptr) << "mode 1, as the fixture's defaults say";
    EXPECT_EQ(tile->height(), 64);
    EXPECT_FALSE(panel()->resizable);

    panel()->setMode(2);
    EXPECT_EQ(tile->size(), QSize(320, 200));
    EXPECT_TRUE(panel()->resizable);
    EXPECT_EQ(graph->parentWidget(), tile);
    // The width is 320 less two margins of 15. Of the 200 points in height, 34 lie above the graph
    // and 33 below, where the text row stands.
    EXPECT_EQ(graph->geometry(), QRect(15, 34, 290, 133));
    // The tile's graph stores live samples; the one on the history page uses mode 1.
    EXPECT_EQ(qobject_cast<LoadAverageGraph*>(graph->graph())->storageMode(), 0);
    // Taller in a column, the graph grows with the tile; a second mode 2 keeps it as it is.
    tile->resize(320, 260);
    panel()->setMode(2);
    EXPECT_EQ(tile->height(), 260);
    // The tile grew by 60 points, and all of them go to the graph: 133 + 60 = 193.
    EXPECT_EQ(graph->geometry(), QRect(15, 34, 290, 193));
    EXPECT_EQ(tile->findChildren<StatInterfaceGraphItem*>().size(), 1);

    // Leaving the large mode also drops the height of 260, so the next mode 2 starts from 200
    // again and the graph from 133.
    panel()->setMode(1);
    EXPECT_EQ(graph->parentWidget(), nullptr);
    EXPECT_EQ(tile->size(), QSize(320, 64));
    EXPECT_FALSE(panel()->resizable);
    panel()->setMode(2);
    EXPECT_EQ(panel()->graphItem(), graph) << "the same graph comes back";
    EXPECT_EQ(graph->geometry(), QRect(15, 34, 290, 133));

    // The text row stays 13 points above the bottom in both modes.
    EXPECT_EQ(panel()->object<QWidget>("text")->geometry(), QRect(15, 200 - 13 - 15, 290, 15));
}

TEST_F(LoadPanel, ALargeTileTakesAShareOfItsColumn) {
    // Set before connecting, so that the panel is already in the large mode when it is first laid
    // out.
    server->setPreference(QVariantMap{{"load", 2}}, "Display-Modes");
    connectSelected(2);
    // The column is far taller than the panel needs, so there is room to share out and the tile
    // must grow past its 200 points.
    server->view()->resize(660, 900);
    server->view()->layoutItems();
    const QList<ServerColumnView::Item>& column = server->view()->column1Items();
    const auto found = std::find_if(column.begin(), column.end(),
                                    [&](const auto& item) { return item.view == panel()->view(); });
    ASSERT_NE(found, column.end());
    EXPECT_TRUE(found->resizable);
    EXPECT_GT(panel()->view()->height(), 200);
}

TEST_F(LoadPanel, HistoryPageOnlyWhereTheAgentKeepsHistory) {
    struct Case {
        qint64 platform;
        bool historySupport;
        bool tappable;
    };
    // Platforms 7 and 5 offer the page without the flag, 2 and 13 need it, and 14 and 1 don't
    // offer it even with the flag set.
    const Case cases[] = {{7, false, true}, {5, false, true},  {2, false, false}, {2, true, true},
                          {13, true, true}, {14, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + (c.historySupport ? " with history" : ""));
        server = makeServer(manualSettings());
        // Set before connecting, since the tap action is checked right after the connection.
        server->setHistorySupport(c.historySupport);
        connectSelected(c.platform);
        EXPECT_EQ(!panel()->view()->tapaction().isNull(), c.tappable);
    }
}

TEST_F(LoadPanel, TheDetailsPageShowsTheHistoryAndLetsGoWhenClosed) {
    connectSelected(7);
    StatCollector* collector = server->collectorForKey("load");
    // Shortens the wait before a closed page's history is dropped, which the end of this test
    // waits for.
    panel()->setCacheClearDelay(std::chrono::milliseconds(10));
    panel()->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 1);
    EXPECT_EQ(interface.pushed.first()->title(), "Load Average");
    EXPECT_TRUE(collector->selected);
    // Opening the page must also ask for fresh data, as the history is not part of the live reply.
    EXPECT_TRUE(collector->needsUpdate);
    auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed.first()->view());
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(panel()->histroyGraphItem(), nullptr);
    EXPECT_EQ(panel()->histroyGraphItem()->parentWidget(), scroll->widget());
    HistoryGraph* history = panel()->historyGraph();
    ASSERT_NE(qobject_cast<LoadAverageGraph*>(history), nullptr);
    EXPECT_EQ(history->storageMode(), 1);

    // A history sample of the shown range reaches the graph; one of another range does not.
    reply(load(500, 1, 1, 1, 1));
    EXPECT_EQ(history->latestSampleID(), 500);
    // The interval of 2 is what keeps this sample out: it goes to another range than the one the
    // graph shows.
    reply(load(80, 1, 1, 1, 2));
    EXPECT_EQ(history->latestSampleID(), 500);

    panel()->closedDetails();
    EXPECT_FALSE(collector->selected);
    // The collector is released at once, but the graph is emptied only after the delay, so this
    // has to be waited for.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return history->latestSampleID() == 0; }));
}

} // namespace
