// The network panel: its totals, the tile per interface, the intermediate page, the history page of one
// interface with its selection key, and its display modes.
#include "panels/StatInterfaceNetwork.h"

#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/NetworkStatCollector.h"
#include "graphs/HistoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceNetworkItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

#include <QScrollBar>

#include <chrono>

namespace {

// One item of a reply. An empty key makes an item without a uuid, which stands for the aggregate
// of all interfaces.
struct Interface {
    std::string key;
    // Goes into the XML as it stands, so special characters must already be escaped here.
    std::string attributes;
    double download;
    double upload;
    // The identifier of the interface's newest sample; 0: the reply's own.
    int sampleID = 0;
};

// One live reply of the network collector, identifier `id`, with the interfaces given.
std::string networkReply(int id, const std::vector<Interface>& interfaces) {
    std::string xml = "<stat type=\"network\" interval=\"0\" id=\"" + std::to_string(id) + "\">";
    for (const Interface& interface : interfaces) {
        // A sample identifier behind the reply's marks an interface as stale: sample 99 in reply
        // 100 is one that the agent did not renew.
        const int sample = interface.sampleID ? interface.sampleID : id;
        xml += "<item " + (interface.key.empty() ? "" : "uuid=\"" + interface.key + "\" ") +
               interface.attributes + " samples=\"1\"><s id=\"" + std::to_string(sample) + "\" d=\"" +
               std::to_string(interface.download) + "\" u=\"" + std::to_string(interface.upload) +
               "\"/></item>";
    }
    return xml + "</stat>";
}

// Together they make 2048 + 4096 = 6144 down and 1024 + 512 = 1536 up. The first has an IPv4 and
// an IPv6 address and the second has none, which the tests of the address texts rely on.
const std::vector<Interface> kTwoInterfaces{
    {"en0", R"(name="Ethernet" bsd="en0" ip="10.0.0.2,fe80::1")", 2048, 1024},
    {"en1", R"(name="Wi-Fi" bsd="en1")", 4096, 512},
};

class NetworkPanel : public ServerFixture {
protected:
    StatInterfaceNetwork* panel() {
        return qobject_cast<StatInterfaceNetwork*>(server->interfaceWithKey("network"));
    }
    NetworkStatCollector* collector() {
        return dynamic_cast<NetworkStatCollector*>(server->collectorForKey("network"));
    }
    // For rows made of a label and a value. The names and addresses are plain labels and are read
    // with label() below; asking for one by the wrong helper gives "(none)".
    QString value(const QString& key) {
        auto* row = panel()->object<StatInterfaceTextItem>(key);
        return row ? row->value()->text() : QString("(none)");
    }
    QString label(const QString& key) {
        auto* text = panel()->object<NSLabel>(key);
        return text ? text->text() : QString("(none)");
    }
    // The history support is set before the connection, since it decides what a tap may open. The
    // tap guard is set to 0 and the clearing of a closed graph to 20 milliseconds, so that tests
    // need not wait for either.
    void connectWith(qint64 platform, const std::vector<Interface>& interfaces, bool history = false) {
        server->setHistorySupport(history);
        server->setHistoryTapGuard(std::chrono::milliseconds(0));
        connectAs(platform, networkReply(100, interfaces));
        server->didSelect();
        server->forceInterfaceUpdate();
        ASSERT_NE(panel(), nullptr);
        panel()->setCacheClearDelay(std::chrono::milliseconds(20));
    }
    // A tap as the user makes it, a while after the last page opened.
    void tap(const VNKTargetItem& action) {
        // Opening a page blocks further history taps for a while. Without lifting that block, the
        // second of two taps in a row could be ignored and the test would fail for the wrong
        // reason.
        server->unblockHistoryTaps();
        action.performAction();
    }
    void tap() { tap(panel()->view()->tapaction()); }
};

// Services that share a BSD name count once, the first one winning, so the VPN on en0 adds
// nothing. An interface without such a name cannot be matched and counts: 2048 + 1000 = 3048. An
// aggregate item replaces the sum, 7000 and not 7000 + 2048 + 4096. Negative rates and NaN count
// as 0.
TEST_F(NetworkPanel, TotalsCountEachInterfaceOnceAndOnlyWithTheNewestSample) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        double download;
        double upload;
    };
    const Case cases[] = {
        {"two interfaces", kTwoInterfaces, 6144, 1536},
        {"a second service of en0 is left out",
         {kTwoInterfaces[0], {"vpn", R"(name="VPN" bsd="en0")", 9999, 9999}, kTwoInterfaces[1]},
         6144,
         1536},
        {"an interface without a BSD name counts",
         {kTwoInterfaces[0], {"ppp", R"(name="PPP")", 1000, 1000}},
         3048,
         2024},
        {"an interface the reply left stale counts nothing",
         {kTwoInterfaces[0], {"en1", R"(name="Wi-Fi" bsd="en1")", 4096, 512, 99}},
         2048,
         1024},
        {"the aggregate alone makes the totals",
         {{"", "", 7000, 3000}, kTwoInterfaces[0], kTwoInterfaces[1]},
         7000,
         3000},
        {"rates that went backwards or are no number count nothing",
         {kTwoInterfaces[0], {"en1", R"(name="Wi-Fi" bsd="en1")", -4096, nan}},
         2048,
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = makeServer(manualSettings());
        connectWith(7, c.interfaces);
        const auto [download, upload] = StatInterfaceNetwork::totals(*collector());
        EXPECT_EQ(download, c.download);
        EXPECT_EQ(upload, c.upload);
        // The tile must show the same totals that the static function computes, so both are
        // checked against one expected pair.
        EXPECT_EQ(value("download"), formatRate(c.download));
        EXPECT_EQ(value("upload"), formatRate(c.upload));
        // Being left out of the totals does not cost an interface its tile: the duplicate, the
        // stale one and the aggregate each have one.
        EXPECT_EQ(panel()->items().size(), c.interfaces.size()) << "a tile for every interface";
        // The summary graph draws as many sources as the totals are summed from. If it took every
        // item, a duplicate service would be drawn twice.
        auto* summary = panel()->graphItem()->graph();
        EXPECT_EQ(summary->collectors().size(), StatInterfaceNetwork::summaryItems(*collector()).size());
    }
}

// With exactly one interface the tap skips the intermediate page and goes to the history, or does
// nothing where no history is kept. With two, or with none, it opens the intermediate page whether
// or not there is a history.
TEST_F(NetworkPanel, TapOpensTheOnlyInterfaceOrThePageOfAll) {
    struct Case {
        const char* name;
        qint64 platform;
        bool history;
        std::vector<Interface> interfaces;
        const char* page; // "h-vc", "int-vc" or none
    };
    const Case cases[] = {
        {"one interface with history", 7, false, {kTwoInterfaces[0]}, "h-vc"},
        {"one interface, history on the agent's word", 2, true, {kTwoInterfaces[0]}, "h-vc"},
        {"one interface without history", 2, false, {kTwoInterfaces[0]}, nullptr},
        {"one interface of an unknown platform", 1, true, {kTwoInterfaces[0]}, nullptr},
        {"two interfaces", 2, false, kTwoInterfaces, "int-vc"},
        {"no interface", 7, false, {}, "int-vc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = makeServer(manualSettings());
        // The list of pushed pages belongs to the fixture and survives the change of server, so
        // pages of the previous case must be removed.
        interface.pushed.clear();
        connectWith(c.platform, c.interfaces, c.history);
        tap();
        if (!c.page) {
            EXPECT_TRUE(interface.pushed.isEmpty());
            continue;
        }
        ASSERT_EQ(interface.pushed.size(), 1);
        // Compares the objects, not the titles: the page pushed has to be the very one that the
        // panel holds under this key.
        EXPECT_EQ(interface.pushed.first(), panel()->object<VKViewController>(c.page));
    }
}

TEST_F(NetworkPanel, IntermediatePageHasATilePerInterface) {
    connectWith(7, {kTwoInterfaces[0],
                    kTwoInterfaces[1],
                    {"en2", R"(name="Thunderbolt &amp;amp; USB" bsd="en2" ip="fe80::9")", 0, 0}});
    tap();
    ASSERT_EQ(interface.pushed.size(), 1);
    EXPECT_EQ(interface.pushed.first()->title(), "Network");
    // A reference to the panel's own list, so after the next reply it shows the tiles that are
    // left without being fetched again.
    const auto& tiles = panel()->items();
    ASSERT_EQ(tiles.size(), 3u);
    for (size_t i = 0; i < tiles.size(); ++i) {
        ASSERT_NE(tiles[i]->view(), nullptr);
        EXPECT_EQ(tiles[i]->view()->height(), 260);
        // Each tile is 260 high, so with the gap of 5 the tops lie at 0, 265 and 530.
        EXPECT_EQ(tiles[i]->view()->y(), int(i) * 265) << "one under another, 5 apart";
    }
    const auto text = [&](size_t tile, const char* key) { return tiles[tile]->object<NSLabel>(key)->text(); };
    EXPECT_EQ(text(0, "name"), "Ethernet");
    // Of several addresses only the first is shown. One that has just an IPv6 address shows that,
    // and one without any shows "N/A".
    EXPECT_EQ(text(0, "ip"), "10.0.0.2");
    EXPECT_EQ(text(1, "ip"), "N/A");
    EXPECT_EQ(text(2, "ip"), "fe80::9");
    // The reply is escaped twice. The XML parser turns "&amp;amp;" into "&amp;", and the panel has
    // to replace the entity that remains.
    EXPECT_EQ(text(2, "name"), "Thunderbolt & USB") << "the agent's entities replaced";
    EXPECT_EQ(tiles[1]->object<StatInterfaceTextItem>("download")->value()->text(), formatRate(4096))
        << "filled when the page is made";
    EXPECT_EQ(tiles[1]->graph()->collectors().size(), 1u);

    // An interface goes: its tile goes with it, and the tiles close up.
    reply(networkReply(101, {kTwoInterfaces[0], {"en2", R"(name="USB" bsd="en2")", 0, 0}}));
    ASSERT_EQ(tiles.size(), 2u);
    // The tile of en2 moves from the third place to the second, from 530 up to 265.
    EXPECT_EQ(tiles[1]->key, "en2");
    EXPECT_EQ(tiles[1]->view()->y(), 265);
}

// An agent may report thousands of interfaces: the page makes the views of the rows in sight and of a
// screen above and below, makes others as it scrolls and lets go of those far out of sight; a reply that
// takes interfaces away moves the rows up.
TEST_F(NetworkPanel, ThePageOfThousandsOfInterfacesMakesTheRowsInSight) {
    std::vector<Interface> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({"if" + std::to_string(i), "name=\"veth" + std::to_string(i) + "\"", double(i), 0});
    connectWith(7, many, true);
    tap();
    ASSERT_EQ(interface.pushed.size(), 1);
    auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed.first()->view());
    ASSERT_NE(scroll, nullptr);
    // A height of 480 fixes the numbers that follow: what is in sight plus one screen below ends
    // at 960.
    scroll->resize(320, 480);
    // Qt holds back the resize event of a hidden widget until it is shown, and the rows to make
    // depend on the size.
    scroll->show();
    const auto& tiles = panel()->items();
    ASSERT_EQ(tiles.size(), 2000u);
    // The gap lies between rows only, so the last one adds none: 2000 * 265 - 5 = 529995.
    EXPECT_EQ(scroll->widget()->height(), 2000 * 265 - 5);
    const auto rowsMade = [&] {
        std::vector<int> rows;
        for (size_t row = 0; row < tiles.size(); ++row) {
            if (tiles[row]->view())
                rows.push_back(int(row));
        }
        return rows;
    };
    // In sight and a screen below: down to 960 points.
    EXPECT_EQ(rowsMade(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tiles[3]->view()->y(), 3 * 265);
    EXPECT_EQ(tiles[3]->object<NSLabel>("name")->text(), "veth3");

    // Scrolled to the thousandth row: from a screen above it to two below.
    scroll->verticalScrollBar()->setValue(1000 * 265);
    // The range is 265000 - 480 = 264520 to 265000 + 960 = 265960. Row 997 ends at 264465, just
    // above it, row 998 reaches into it, and row 1004 would start at 266060, below it.
    EXPECT_EQ(rowsMade(), (std::vector<int>{998, 999, 1000, 1001, 1002, 1003}));
    EXPECT_EQ(tiles[1000]->view()->y(), 1000 * 265);
    // The download rate of each interface is its index, so this text also proves that the new view
    // was filled from the right interface.
    EXPECT_EQ(tiles[1000]->object<StatInterfaceTextItem>("download")->value()->text(), formatRate(1000));
    tap(tiles[1000]->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed.last()->title(), "veth1000");

    // The first half goes: the rows in sight are those of the second half, a thousand rows up.
    reply(networkReply(101, std::vector<Interface>(many.begin() + 1000, many.end())));
    ASSERT_EQ(tiles.size(), 1000u);
    EXPECT_EQ(scroll->widget()->height(), 1000 * 265 - 5);
    // Going back to the top gives the known range of rows 0 to 3 again, whatever position the
    // shorter content left the scroll bar at.
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(rowsMade(), (std::vector<int>{0, 1, 2, 3}));
    // Place 1 now belongs to the interface that was at place 1001. Views tied to a place instead
    // of an interface would show the old one here.
    EXPECT_EQ(tiles[1]->key, "if1001");
    EXPECT_EQ(tiles[1]->view()->y(), 265);
}

TEST_F(NetworkPanel, HistoryPageSelectsItsInterfaceUntilItCloses) {
    // Two interfaces, so the first tap opens the intermediate page and only the tap on the tile of
    // en1 opens the history page.
    connectWith(7, kTwoInterfaces);
    tap();
    tap(panel()->items()[1]->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 2);
    VKViewController* page = interface.pushed.last();
    EXPECT_EQ(page, panel()->object<VKViewController>("h-vc"));
    EXPECT_EQ(page->title(), "Wi-Fi");
    NetworkStatCollector* network = collector();
    // The selection is kept in three places: the key and the flag of the collector, and the flag
    // of the one item. All three are set here and cleared when the page closes.
    EXPECT_EQ(network->selectionKey(), "en1");
    EXPECT_TRUE(network->selected);
    EXPECT_TRUE(network->needsUpdate);
    EXPECT_TRUE(network->findItem("en1")->selected);
    EXPECT_FALSE(network->findItem("en0")->selected);
    EXPECT_EQ(label("h-name"), "Wi-Fi") << "filled at once";
    EXPECT_EQ(label("h-ip"), "N/A");
    EXPECT_EQ(value("h-download"), formatRate(4096));
    // This pointer is used again after the page has closed, so the graph has to outlive the
    // closing and only drop its data.
    HistoryGraph* history = panel()->historyGraph();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->collectors().size(), 1u);
    EXPECT_EQ(history->storageMode(), 1);
    EXPECT_EQ(panel()->object<StatInterfaceGraphItem>("h-graph")->graph()->collectors().size(), 1u);

    // The page follows its interface; the history of the first range reaches the graph.
    reply(
        networkReply(101, {kTwoInterfaces[0], {"en1", R"(name="Wi-Fi" bsd="en1")", 8192, 0}}) +
        R"(<stat type="network" interval="1" id="40"><item uuid="en1" samples="1"><s id="40" d="5000" u="10"/></item></stat>)");
    EXPECT_EQ(value("h-download"), formatRate(8192));
    // The reply holds a live part with identifier 101 and a history part with 40. The graph must
    // take 40; 101 would mean that it had picked up the live samples.
    EXPECT_EQ(history->latestSampleID(), 40);

    page->backAction().performAction();
    EXPECT_TRUE(network->selectionKey().isEmpty());
    EXPECT_FALSE(network->selected);
    EXPECT_FALSE(network->findItem("en1")->selected);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return history->latestSampleID() == 0; }))
        << "the graph lets go of its drawing a moment later";
}

TEST_F(NetworkPanel, AnInterfaceThatGoesWhileItsPageIsOpenLeavesTheLastTexts) {
    connectWith(7, kTwoInterfaces);
    // Opens the history page directly, without a tile being tapped or the intermediate page in
    // between.
    panel()->selectHistoryPage("en1");
    EXPECT_EQ(label("h-name"), "Wi-Fi");
    reply(networkReply(101, {kTwoInterfaces[0]}));
    EXPECT_EQ(label("h-name"), "Wi-Fi");
    EXPECT_EQ(value("h-download"), formatRate(4096));
    EXPECT_EQ(panel()->itemWithKey("en1"), nullptr);
    // A key without a tile opens nothing more.
    interface.pushed.clear();
    // Lifts the block left by the first page. Otherwise nothing might open because of that block,
    // and the check would say nothing about the missing tile.
    server->unblockHistoryTaps();
    panel()->selectHistoryPage("en1");
    EXPECT_TRUE(interface.pushed.isEmpty());
}

TEST_F(NetworkPanel, TheLargeModeShowsTheLiveGraphOnce) {
    connectWith(7, kTwoInterfaces);
    StatInterfaceNetwork* network = panel();
    StatInterfaceGraphItem* graph = network->graphItem();
    network->setMode(1);
    EXPECT_FALSE(network->resizable);
    // In the small mode the graph has no parent at all, but it still exists and the same object is
    // put into the view by the large mode.
    EXPECT_EQ(graph->parentWidget(), nullptr);
    EXPECT_EQ(network->view()->height(), 64);
    // Setting the mode a second time must change nothing. The search below goes through all
    // descendants and would find a second graph added by the repeat.
    for (int twice = 0; twice < 2; ++twice)
        network->setMode(2);
    EXPECT_TRUE(network->resizable);
    EXPECT_EQ(graph->parentWidget(), network->view());
    EXPECT_EQ(network->view()->findChildren<StatInterfaceGraphItem*>().size(), 1);
    EXPECT_EQ(network->view()->height(), 200);
    // The graph fills what the fixed parts leave: 200 - 34 above - 33 below = 133 high, and 290
    // wide between margins of 15.
    EXPECT_EQ(graph->geometry(), QRect(15, 34, 290, 200 - 34 - 33));
}

} // namespace
