// The interface half of a server: which panels it makes and where, their modes, what it fetches, which
// updates reach them, and the guard on opening details pages.
#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/CPUStatCollector.h"
#include "panels/ServerColumnView.h"
#include "panels/StatInterface.h"
#include "panels/StatInterfaceCPU.h"
#include "panels/StatInterfaceLegendTextItem.h"

namespace {

class ServerPanels : public ServerFixture {};

// Panels are made by loadInterfaces from the collectors present, and calling it again must keep
// the existing ones: a second panel for a key would leave pointers such as first pointing at the
// wrong object.
TEST_F(ServerPanels, MadeOnceForTheCollectorsTheAgentReported) {
    connectAs(2, cpuSample(100, 10, 5, 1));
    ASSERT_NE(server->interfaceWithKey("cpu"), nullptr);
    // The agent update notice comes with every connection.
    EXPECT_EQ(server->statInterfaces().size(), 2u);
    EXPECT_NE(server->interfaceWithKey("updater"), nullptr);
    StatInterface* first = server->interfaceWithKey("cpu");
    server->loadInterfaces();
    EXPECT_EQ(server->interfaceWithKey("cpu"), first);

    // No panel stands for the processes alone.
    auto other = makeServer(manualSettings("Beta"));
    // The key decides, not the class: a CPU collector filed under "processes" makes no cpu panel,
    // which leaves the update notice as the only one.
    other->setStatCollector("processes", std::make_shared<CPUStatCollector>());
    other->loadInterfaces();
    EXPECT_EQ(other->statInterfaces().size(), 1u);
}

TEST_F(ServerPanels, ModeComesFromTheServerThenTheUserThenTheDefaults) {
    struct Case {
        const char* name;
        // An empty optional means that this layer is not set at all, which differs from a stored
        // 0.
        std::optional<int> server;
        std::optional<int> user;
        std::optional<int> fallback;
        int expected;
    };
    // In the second case the user's 0 wins over the default 2, so 0 counts as a choice and not as
    // a missing value. With nothing set anywhere the mode is 1.
    const std::vector<Case> cases{
        {"server first", 2, 0, 1, 2},
        {"user next", std::nullopt, 0, 2, 0},
        {"defaults last", std::nullopt, std::nullopt, 2, 2},
        {"nowhere", std::nullopt, std::nullopt, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the modes stored by the one before from answering for
        // a layer left empty here.
        UserDefaults modes(TestSupport::freshFolder("panels-modes") + "/defaults.json");
        ServerManagerCore core(modes);
        if (c.user)
            modes.setObject(QVariantMap{{"cpu", *c.user}}, "Display-Modes");
        if (c.fallback)
            modes.registerDefaults({{"Display-Modes-Default", QVariantMap{{"cpu", *c.fallback}}}});
        // Declared last and so destroyed first, while the core and the defaults it works with
        // still exist.
        Server subject(manualSettings(), &core, &interface);
        if (c.server)
            subject.setPreference(QVariantMap{{"cpu", *c.server}}, "Display-Modes");
        EXPECT_EQ(subject.modeForKey("cpu"), c.expected) << c.name;
    }
}

// Platform 5 has disks on the left and no load in either column; the other platforms tried have
// load on the left and disks on the right. Other tests rely on this for a panel that is made but
// never placed.
TEST_F(ServerPanels, ColumnsByPlatform) {
    const auto [pcLeft, pcRight] = Server::columnOrder(5);
    EXPECT_EQ(pcLeft, (QStringList{"cpu", "memory", "disks", "uptime"}));
    EXPECT_EQ(pcRight, (QStringList{"network", "activity", "sensors"}));
    for (qint64 platform : {0, 2, 7, 13}) {
        const auto [left, right] = Server::columnOrder(platform);
        EXPECT_EQ(left, (QStringList{"cpu", "memory", "load", "uptime"})) << platform;
        EXPECT_EQ(right, (QStringList{"network", "disks", "activity", "sensors"})) << platform;
    }
}

TEST_F(ServerPanels, PlacedTilesFillTheirColumnAndAHiddenOneStillFetches) {
    connectAs(2, cpuSample(100, 10, 5, 1));
    StatInterface* cpu = server->interfaceWithKey("cpu");
    // The server has two panels by now, but the update notice does not stand in the first column.
    ASSERT_EQ(server->view()->column1Items().size(), 1);
    EXPECT_EQ(server->view()->column1Items().first().view, cpu->view());
    EXPECT_TRUE(cpu->enabled);

    server->setPreference(QVariantMap{{"cpu", 0}}, "Display-Modes");
    // Mode 0 takes the tile out of its column, yet the panel stays enabled, and being enabled is
    // what keeps its collector fetched.
    server->updateInterfaceModes();
    EXPECT_TRUE(server->view()->column1Items().isEmpty());
    EXPECT_TRUE(cpu->enabled);
    EXPECT_FALSE(server->isCollectorDisabled(server->collectorForKey("cpu")));
}

TEST_F(ServerPanels, FetchesOnlyWhatEnabledPanelsObserveExceptWhileTheFirstDataIsAwaited) {
    // Filed without connectAs, so there are collectors but no panels observing them.
    reply(cpuSample(100, 10, 5, 1) +
          "<stat type=\"load\" interval=\"0\" samples=\"1\"><s id=\"100\" one=\"1\"/></stat>");
    StatCollector* load = server->collectorForKey("load");
    StatCollector* cpu = server->collectorForKey("cpu");
    ASSERT_TRUE(load && cpu);
    EXPECT_TRUE(server->isCollectorDisabled(cpu));
    // In this status the first data is still awaited. Everything is fetched then, since panels are
    // made only from collectors that have already reported; a load collector without a panel is
    // therefore not disabled.
    server->connectionStatus = 7;
    EXPECT_FALSE(server->isCollectorDisabled(load));

    // The load panel is made but stands in no column of this platform.
    connectAs(5, cpuSample(101, 10, 5, 1));
    ASSERT_NE(server->interfaceWithKey("load"), nullptr);
    EXPECT_FALSE(server->isCollectorDisabled(cpu));
    EXPECT_TRUE(server->isCollectorDisabled(load));
}

// Walks one collector through its whole course: reported, given a panel, laid out, dropped with
// the connection and fetched again by the next one. Being made is not enough, as the panel
// observes for fetching only once the layout has placed it.
TEST_F(ServerPanels, APanelMadeOrDroppedChangesWhatIsFetched) {
    const std::string loadSample =
        "<stat type=\"load\" interval=\"0\" samples=\"1\"><s id=\"101\" one=\"1\"/></stat>";
    connectAs(2, cpuSample(100, 10, 5, 1));
    // The load collector arrives with a later reply: fetched once its panel is made and laid out.
    reply(cpuSample(101, 10, 5, 1) + loadSample);
    // Shared pointers keep both collectors alive past cleanup, which empties the server's own
    // list; plain pointers would dangle in the checks after it.
    const std::shared_ptr<StatCollector> load = server->sharedCollectorForKey("load");
    const std::shared_ptr<StatCollector> cpu = server->sharedCollectorForKey("cpu");
    ASSERT_TRUE(load && cpu);
    EXPECT_TRUE(server->isCollectorDisabled(load.get()));
    server->loadInterfaces();
    EXPECT_TRUE(server->isCollectorDisabled(load.get())) << "made but not laid out";
    server->rebuildInterfaceNow();
    EXPECT_FALSE(server->isCollectorDisabled(load.get()));
    EXPECT_FALSE(server->isCollectorDisabled(cpu.get()));

    // The connection's panels go with its end.
    server->connectionStatus = 0;
    server->cleanup();
    EXPECT_TRUE(server->isCollectorDisabled(load.get()));
    EXPECT_TRUE(server->isCollectorDisabled(cpu.get()));

    // The next connection's panels are fetched for again.
    connectAs(2, cpuSample(200, 10, 5, 1) + loadSample);
    // Looked up anew, because the load held above belongs to the ended connection. Here the load
    // arrives with the first reply, so no separate rebuild is needed.
    EXPECT_FALSE(server->isCollectorDisabled(server->collectorForKey("load")));
}

// Two conditions must hold together: the server is selected, and an enabled panel observes the
// collector. The cpu collector fails only the first at the start, the serverinfo collector only
// the second after selection.
TEST_F(ServerPanels, TheWindowShowsTheSamplesOfTheCollectorsThatTheSelectedServerFetches) {
    connectAs(2, cpuSample(100, 10, 5, 1) + "<stat type=\"serverinfo\" interval=\"0\"/>");
    const StatCollector* cpu = server->collectorForKey("cpu");
    const StatCollector* info = server->collectorForKey("serverinfo");
    ASSERT_TRUE(cpu && info);
    EXPECT_FALSE(server->sampleBudgetShows(*cpu)) << "not selected";
    server->didSelect();
    EXPECT_TRUE(server->sampleBudgetShows(*cpu));
    EXPECT_FALSE(server->sampleBudgetShows(*info)) << "no panel observes it";
    server->didUnselect();
    EXPECT_FALSE(server->sampleBudgetShows(*cpu));
}

// Reads a row of the cpu panel, whatever the key. A missing panel or row gives an empty string, so
// the comparison fails instead of the test crashing.
QString tileValue(Server& server, const QString& key) {
    auto* panel = server.interfaceWithKey("cpu");
    auto* row = panel ? panel->object<StatInterfaceLegendTextItem>(key) : nullptr;
    return row ? row->value()->text() : QString();
}

TEST_F(ServerPanels, RepliesUpdateTheSelectedServerOnlyAndAForcedUpdateCatchesUp) {
    connectAs(2, cpuSample(100, 10, 5, 1));
    reply(cpuSample(200, 40, 5, 1));
    // Two replies with user figures of 10 and 40 have been filed, yet the tile keeps its initial
    // "0%"; a figure that was really shown has a decimal, as in "40.0%".
    EXPECT_EQ(tileValue(*server, "user"), "0%");

    // A forced update ignores the selection and shows the newest sample, 40, not the ones missed
    // before it.
    server->forceInterfaceUpdate();
    EXPECT_EQ(tileValue(*server, "user"), "40.0%");

    server->didSelect();
    reply(cpuSample(300, 30, 5, 1));
    EXPECT_EQ(tileValue(*server, "user"), "30.0%");
    server->didUnselect();
    reply(cpuSample(400, 20, 5, 1));
    // The reply with 20 is filed, but the tile keeps the 30 it showed when the server was
    // unselected.
    EXPECT_EQ(tileValue(*server, "user"), "30.0%");
}

TEST_F(ServerPanels, TwoQuickTapsPushOnePage) {
    server->setHistoryTapGuard(std::chrono::milliseconds(50));
    // The page can live on the stack and be pushed twice because the recording interface merely
    // stores the pointer.
    VKViewController page;
    server->showPage(&page);
    server->showPage(&page);
    EXPECT_EQ(interface.pushed.size(), 1);
    // The guard must fall by itself after its 50 milliseconds; until then a further showPage is
    // ignored, not queued.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !server->blockingHistoryTaps; }));
    server->showPage(&page);
    EXPECT_EQ(interface.pushed.size(), 2);
}

TEST_F(ServerPanels, RenamingChangesThePageTitleAndTheRowAtOnce) {
    QVariantMap renamed = manualSettings("Gamma");
    // The update carries the server's own uuid, with a changed name and a lastupdate.
    renamed["uuid"] = server->uuid();
    renamed["lastupdate"] = 2.0;
    EXPECT_TRUE(server->updateSettings(renamed));
    EXPECT_EQ(server->viewController()->title(), "Gamma");
    EXPECT_EQ(server->sourceListItem()->label()->text(), "Gamma");
    // The same settings a second time change nothing, and the return value says so.
    EXPECT_FALSE(server->updateSettings(renamed));

    // Settings without a name keep it.
    EXPECT_TRUE(server->updateSettings({{"uuid", server->uuid()}, {"lastupdate", 3.0}, {"port", 6000}}));
    EXPECT_EQ(server->viewController()->title(), "Gamma");
    EXPECT_EQ(server->sourceListItem()->label()->text(), "Gamma");
}

TEST_F(ServerPanels, CleanupEndsTheConnectionsPanelsButKeepsThePageAndRow) {
    connectAs(2, cpuSample(100, 10, 5, 1));
    // A QPointer turns null when its widget is destroyed, so it can be asked after cleanup. No
    // event loop runs in between, so the tile has to be gone when cleanup returns.
    QPointer<StatsSectionsBackground> tile = server->interfaceWithKey("cpu")->view();
    server->cleanup();
    EXPECT_TRUE(server->statInterfaces().empty());
    EXPECT_TRUE(tile.isNull());
    EXPECT_TRUE(server->view()->column1Items().isEmpty());
    EXPECT_TRUE(server->statCollectors().empty());
    // The page and the row belong to the server and not to one connection; the next connection
    // fills the same ones again.
    EXPECT_NE(server->viewController(), nullptr);
    EXPECT_NE(server->sourceListItem(), nullptr);
}

} // namespace
