// The server list: saved servers, sorting, active servers, selection and Bonjour servers.
#include "connection/ServerManagerCore.h"

#include "AvahiTestDaemon.h"
#include "QtPrinting.h"
#include "ServerDoubles.h"
#include "TestSupport.h"
#include "connection/SocketAddress.h"
#include "simulator/SimulatedAgent.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// A list that makes test servers, writes down the events it hears and does what the model does about them.
class ListManager : public RecordingManager {
public:
    using RecordingManager::RecordingManager;

    // Copied into each server when it is made. A change made later does not reach servers already
    // in the list, so tests set it first.
    ConnectionTimings timings;
    int updates = 0;

    // Written straight into the events, so the hook does not run for this event and no status is
    // stored with it.
    void serverWillConnect(ServerCore* server) override {
        events.append("willConnect");
        RecordingManager::serverWillConnect(server);
    }
    void serversUpdated() override { ++updates; }

    // The cast holds because makeServer() below builds nothing but TestServer objects. An unknown
    // identifier gives null.
    TestServer* server(const QString& uuid) const { return static_cast<TestServer*>(serverWithUUID(uuid)); }
    QStringList names() const {
        QStringList names;
        for (ServerCore* server : connections())
            names.append(server->name());
        return names;
    }

protected:
    // The timings are set before the manager receives the server, and so before it can connect.
    std::unique_ptr<ServerCore> makeServer(const QVariantMap& settings) override {
        auto server = std::make_unique<TestServer>(settings, this);
        server->setTimings(timings);
        return server;
    }
};

// The port is a QVariant so that a test can pass text such as "http", as a user might type it.
QVariantMap manual(const QString& uuid, const QString& name, const QVariant& port = 5109) {
    return {{"uuid", uuid}, {"name", name},        {"address", "127.0.0.1"},
            {"port", port}, {"ssl_bypass", false}, {"lastupdate", 1000.0}};
}

// The service name makes the identifier and the TXT name is what is displayed, so tests can change
// one and keep the other. The service comes with a loopback address for its port.
BonjourService bonjourService(const QString& name, const QByteArray& txtName, quint16 port = 5109) {
    return {name, "_zuvedavariz._tcp", "local",
            port, {{"name", txtName}}, {SocketAddress{QHostAddress(QHostAddress::LocalHost), port}.toData()}};
}

QStringList uuidsOf(const QVariantList& records) {
    QStringList uuids;
    for (const QVariant& record : records)
        uuids.append(record.toMap().value("uuid").toString());
    return uuids;
}

class ServerManagerCoreTest : public testing::Test {
protected:
    // Declared before the store, which is built from it: members are initialised in the order of
    // their declaration.
    QString defaultsPath = TestSupport::freshFolder("server-list") + "/defaults.json";
    UserDefaults defaults{defaultsPath};

    // The body of a destructor runs before the members go, so the store still exists while the
    // removed servers are deleted.
    ~ServerManagerCoreTest() override {
        // Removed servers go once the event loop runs.
        TestSupport::spin(10);
    }
};

TEST_F(ServerManagerCoreTest, SortsByTheSortOrderSetting) {
    ListManager manager(defaults);
    // Added out of order and with mixed capitals, so neither the order of adding nor a comparison
    // by letter case would give the expected lists.
    for (const auto& [uuid, name] : {std::pair{"1", "beta"}, {"2", "Delta"}, {"3", "alpha"}})
        manager.addServerWithSettings(manual(uuid, name));
    manager.addBonjourServerWithService(bonjourService("svc-c", "Charlie"));
    manager.addBonjourServerWithService(bonjourService("svc-a", "aardvark"));

    // Unset or 0 gives one ascending list in which both kinds of server mix. With 1 or -2 the
    // hand-entered servers come first, descending, and the Bonjour servers follow, descending
    // among themselves, so this is not the first list reversed.
    const struct {
        QVariant sortOrder;
        QStringList names;
    } cases[] = {
        {QVariant(), {"aardvark", "alpha", "beta", "Charlie", "Delta"}},
        {0, {"aardvark", "alpha", "beta", "Charlie", "Delta"}},
        {1, {"Delta", "beta", "alpha", "Charlie", "aardvark"}},
        {-2, {"Delta", "beta", "alpha", "Charlie", "aardvark"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sortOrder.toString().toStdString());
        defaults.setObject(each.sortOrder, "sort order");
        manager.sortServers();
        EXPECT_EQ(manager.names(), each.names);
    }

    // A renamed server takes its new place at once.
    defaults.setObject(0, "sort order");
    QVariantMap renamed = manual("1", "zulu");
    // Has to be newer than the 1000 that manual() stamps, or the new name would be ignored.
    renamed["lastupdate"] = 2000.0;
    // No call to sortServers() follows: the update itself has to move "beta", now "zulu", to the
    // end.
    manager.updateServerWithSettings(renamed);
    EXPECT_EQ(manager.names(), (QStringList{"aardvark", "alpha", "Charlie", "Delta", "zulu"}));
}

TEST_F(ServerManagerCoreTest, SelectingReplaysTheEventOfTheConnectionStatus) {
    // Accepts connections at the socket level but sends nothing, so an attempt made here cannot
    // get as far as a session.
    QTcpServer silentAgent;
    ASSERT_TRUE(silentAgent.listen(QHostAddress::LocalHost));
    ListManager manager(defaults);
    manager.addServerWithSettings(manual("other", "Other"));
    // Statuses 3, 5, 6 and 10 have events of their own, 9 and 11 have none, and the others repeat
    // "willConnect".
    const struct {
        qint64 status;
        QStringList events;
    } cases[] = {
        {0, {"willConnect"}},           {1, {"willConnect"}},
        {2, {"willConnect"}},           {3, {"requestedAuthorization"}},
        {4, {"willConnect"}},           {5, {"rejectedAuthorization"}},
        {6, {"acceptedAuthorization"}}, {7, {"willConnect"}},
        {8, {"willConnect"}},           {9, {}},
        {10, {"didConnect"}},           {11, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.status);
        const QString uuid = QString("status-%1").arg(each.status);
        manager.addServerWithSettings(manual(uuid, uuid, silentAgent.serverPort()));
        TestServer* server = manager.server(uuid);
        // The status is forced without a connection behind it, so what follows depends on this
        // number alone.
        server->connectionStatus = each.status;
        manager.events.clear();
        // Another server is selected first, so that selecting the one under test is a real change.
        // The events this causes are cleared.
        manager.selectServer(manager.server("other"));
        manager.events.clear();

        manager.selectServer(server);
        EXPECT_EQ(manager.events, each.events);
        // Only an idle server is connected anew.
        EXPECT_EQ(server->hooks.contains("connecting"), each.status == 0);
        // A server with a forced status stays Idle, because selecting it replays an event and
        // starts nothing.
        EXPECT_EQ(server->state, each.status == 0 ? ServerCore::Connecting : ServerCore::Idle);
        EXPECT_EQ(manager.activeServer(), server);
        // Ends the attempt that status 0 started, before the next case begins.
        server->silentEject();
    }

    // One record per server, and only the last selected one is selected.
    QStringList selected;
    for (const QVariant& record : manager.activeServers())
        if (record.toMap().value("selected").toBool())
            selected.append(record.toMap().value("uuid").toString());
    // Twelve statuses and "other" make 13. Selecting "other" again in each round adds no further
    // record.
    EXPECT_EQ(manager.activeServers().size(), 13);
    EXPECT_EQ(selected, QStringList{"status-11"});
}

TEST_F(ServerManagerCoreTest, ActiveRecordsNameBonjourServersApart) {
    ListManager manager(defaults);
    EXPECT_EQ(manager.activeServer(), nullptr);
    // With no active server this has to do nothing.
    manager.sendPasscode("1234");
    manager.addServerWithSettings(manual("hand", "By hand"));
    manager.addBonjourServerWithService(bonjourService("Lab", "Lab Mac"));
    ServerCore* found = manager.serverWithUUID("bonjour-Lab");
    ASSERT_NE(found, nullptr);

    manager.addActiveServer(manager.server("hand"));
    manager.addActiveServer(found);
    // The key tells the kinds apart: "uuid" for a hand-entered server, "bonjour-uuid" for a found
    // one. Adding the second server also takes the selection from the first.
    EXPECT_EQ(manager.activeServers(),
              (QVariantList{QVariantMap{{"uuid", "hand"}, {"selected", false}},
                            QVariantMap{{"bonjour-uuid", "bonjour-Lab"}, {"selected", true}}}));
    EXPECT_EQ(manager.activeServer(), found);

    manager.removeActiveServer(found);
    EXPECT_EQ(manager.activeServer(), nullptr) << "no record is selected any more";
    // Null is accepted and removes nothing, so one record is left.
    manager.removeActiveServer(nullptr);
    EXPECT_EQ(manager.activeServers().size(), 1);

    // The passcode goes to the selected server only.
    manager.addActiveServer(manager.server("hand"));
    manager.sendPasscode("1234");
    // Sending a passcode starts the phase timer of the server that gets it, so the timers show
    // where it went.
    EXPECT_TRUE(manager.server("hand")->phaseTimerActive());
    EXPECT_FALSE(found->phaseTimerActive());
}

TEST_F(ServerManagerCoreTest, TheListIsKeptInStepWithTheSettingsAcrossARestart) {
    // A record stored twice under one identifier, as a merge might leave it.
    defaults.setObject(QVariantList{manual("twice", "Twice"), manual("twice", "Twice again")}, "servers");
    QString clientIdentifier;
    {
        ListManager manager(defaults);
        // The manager's constructor has already made the client identifier. It is kept here to be
        // compared after the restart.
        clientIdentifier = defaults.stringForKey("uuid");
        manager.loadServers();
        // Loading again must not add the same servers twice. Of the two records under one
        // identifier, the first is used.
        manager.loadServers();
        EXPECT_EQ(manager.names(), QStringList{"Twice"});

        manager.addServerWithSettings(manual("kept", "Kept"));
        manager.addServerWithSettings(manual("typed", "Typed port", "http"));
        manager.addServerWithSettings(manual("gone", "Gone"));
        // Three servers were added, and the two loads before them are not counted as updates.
        EXPECT_EQ(manager.updates, 3);
        // Carries no address or port, and its time is text. Both matter for the stored record
        // checked below.
        QVariantMap newer{{"uuid", "kept"}, {"name", "Kept, renamed"}, {"lastupdate", "2000.5"}};
        manager.updateServerWithSettings(newer);
        // 1500 is newer than the first record but older than the 2000.5 just applied, so this name
        // has to be dropped.
        QVariantMap older{{"uuid", "kept"}, {"name", "Stale"}, {"lastupdate", 1500.0}};
        manager.updateServerWithSettings(older);
        manager.removeServerWithUUID("gone");
        manager.removeServerWithUUID("twice");
        // An identifier that is not in the list is still noted among the deleted ones.
        manager.removeServerWithUUID("never-stored");
        EXPECT_EQ(manager.names(), (QStringList{"Kept, renamed", "Typed port"}));
    }

    // The list's changes are saved together once the event loop turns; the flush writes them now.
    ASSERT_TRUE(defaults.flush());
    // Read afresh from the file, so the checks below concern what was saved and not what is in
    // memory.
    UserDefaults reread(defaultsPath);
    EXPECT_EQ(uuidsOf(reread.arrayForKey("servers")), (QStringList{"kept", "typed"}));
    EXPECT_EQ(reread.arrayForKey("deletedServers"), (QVariantList{"gone", "twice", "never-stored"}));
    EXPECT_EQ(reread.stringForKey("uuid"), clientIdentifier);
    // An update is written over the stored record; what it does not name stays.
    const QVariantMap kept = reread.arrayForKey("servers").first().toMap();
    EXPECT_EQ(kept.value("name"), "Kept, renamed");
    // The time is stored as the text that was given. It becomes a number when a server is made
    // from the record, as the restarted list shows.
    EXPECT_EQ(kept.value("lastupdate"), "2000.5");
    EXPECT_EQ(kept.value("address"), "127.0.0.1");
    EXPECT_EQ(reread.arrayForKey("servers").last().toMap().value("port"), "http") << "kept as typed";

    // A second manager on the reread store plays the part of the next start of the program.
    ListManager restarted(reread);
    restarted.loadServers();
    EXPECT_EQ(restarted.names(), (QStringList{"Kept, renamed", "Typed port"}));
    EXPECT_EQ(restarted.server("kept")->lastchange(), 2000.5);
    // The text "http" stays in the settings, but as a port number it reads as 0.
    EXPECT_EQ(restarted.server("typed")->port(), 0);
    EXPECT_EQ(reread.stringForKey("uuid"), clientIdentifier);
}

TEST_F(ServerManagerCoreTest, AServerWhosePortIsNotANumberFailsToConnect) {
    ListManager manager(defaults);
    manager.addServerWithSettings(manual("typed", "Typed port", "http"));
    manager.selectServer(manager.server("typed"));
    // Either event counts as the failure, so the test does not depend on which of them is
    // reported.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return manager.saw("disconnected error status 1") || manager.saw("failedToConnect"); }));
}

TEST_F(ServerManagerCoreTest, AddingAServerHeldAlreadyUpdatesIt) {
    ListManager manager(defaults);
    manager.addServerWithSettings(manual("one", "One"));
    QVariantMap again = manual("one", "One, again");
    // Later than the 1000 of the first record, so the second call is taken as an update and not
    // ignored.
    again["lastupdate"] = 3000.0;
    manager.addServerWithSettings(again);
    EXPECT_EQ(manager.names(), QStringList{"One, again"});
    // The stored list is checked as well as the one in memory: one record, carrying the new name.
    EXPECT_EQ(uuidsOf(defaults.arrayForKey("servers")), QStringList{"one"});
    EXPECT_EQ(defaults.arrayForKey("servers").first().toMap().value("name"), "One, again");
}

TEST_F(ServerManagerCoreTest, ARemovedServerReportsNothingMore) {
    QTcpServer silentAgent;
    ASSERT_TRUE(silentAgent.listen(QHostAddress::LocalHost));
    ListManager manager(defaults);
    // Set before the servers are added, since each gets its copy of the timings when it is made.
    manager.timings.connectPhase = manager.timings.securePhase = milliseconds(50);
    manager.addServerWithSettings(manual("busy", "Busy", silentAgent.serverPort()));
    manager.addServerWithSettings(manual("control", "Control", silentAgent.serverPort()));
    manager.selectServer(manager.server("busy"));
    // The second server goes through the same attempt and is left alone. Its timeout proves that
    // the limit does run out in this setting.
    manager.selectServer(manager.server("control"));
    manager.removeServerWithUUID("busy");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("failedToConnect"); }));
    // Four times the 50 ms limit, which leaves time for a late report from the removed server.
    TestSupport::spin(200);
    EXPECT_EQ(manager.events.count("failedToConnect"), 1) << "only the control server times out";
}

TEST_F(ServerManagerCoreTest, TheClientIdentifierIsMadeOnce) {
    defaults.setObject("kept-identifier", "uuid");
    // An identifier already in the store wins, although a generator is given.
    ServerManagerCore::loadUUID(defaults, [] { return QUuid::createUuid(); });
    EXPECT_EQ(defaults.stringForKey("uuid"), "kept-identifier");

    defaults.removeObjectForKey("uuid");
    ServerManagerCore::loadUUID(defaults);
    EXPECT_FALSE(QUuid::fromString(defaults.stringForKey("uuid")).isNull());

    // Without a UUID to be had: the MD5 of the time in whole seconds.
    defaults.removeObjectForKey("uuid");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The null UUID makes the generator fail, which leads to the fallback made from the time.
    ServerManagerCore::loadUUID(defaults, [] { return QUuid(); });
    const qint64 after = QDateTime::currentSecsSinceEpoch() + 1;
    QStringList candidates;
    // The second may change between the two readings, so each one in the range is tried. If the
    // first reading is 100 and the clock does not move on, the candidates are the hashes of "100"
    // and "101".
    for (qint64 second = before; second <= after; ++second)
        candidates.append(
            QCryptographicHash::hash(QByteArray::number(second), QCryptographicHash::Md5).toHex());
    EXPECT_TRUE(candidates.contains(defaults.stringForKey("uuid")))
        << defaults.stringForKey("uuid").toStdString();
}

// Bonjour servers

TEST_F(ServerManagerCoreTest, AServiceSeenAgainRefreshesItsServer) {
    ListManager manager(defaults);
    manager.addBonjourServerWithService(bonjourService("Lab", "Lab Mac"));
    // A service whose TXT name is empty gets no server, which is why the count below is 1.
    manager.addBonjourServerWithService(
        {"nameless", "_zuvedavariz._tcp", "local", 5109, {{"name", QByteArray()}}, {}});
    // The service name is still "Lab", so this is the same server, with a new displayed name and
    // port.
    BonjourService renamed = bonjourService("Lab", "Lab Mac, renamed", 6000);
    manager.addBonjourServerWithService(renamed);
    ASSERT_EQ(manager.connections().size(), 1);
    ServerCore* server = manager.connections().first();
    EXPECT_EQ(server->name(), "Lab Mac, renamed");
    // The connection has to hold the new service too, since that is where the next attempt gets
    // its port.
    EXPECT_EQ(server->connection()->service->port, 6000);
    EXPECT_EQ(manager.serverWithBonjourService(renamed), server);

    manager.setModelOfBonjourServer(renamed, "Macmini9,1");
    EXPECT_EQ(server->model, "Macmini9,1");
    // Setting the model also has to tell the interface side, which would draw another icon.
    EXPECT_TRUE(static_cast<TestServer*>(server)->hooks.contains("updateModelIcon"));

    manager.removeServerWithBonjourService(renamed);
    EXPECT_TRUE(manager.connections().isEmpty());
    EXPECT_EQ(manager.serverWithBonjourService(renamed), nullptr);
}

TEST_F(ServerManagerCoreTest, AnActiveBonjourServerConnectsAgainWhenItComesBack) {
    SimulatedAgent agent;
    ASSERT_TRUE(agent.start());
    // The active record outlives the server in both rounds. They differ in whether that record is
    // also the selected one.
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "active, not selected");
        ListManager manager(defaults);
        manager.addServerWithSettings(manual("hand", "By hand"));
        const BonjourService service = bonjourService("Rack", "Rack 7", agent.port());
        manager.addBonjourServerWithService(service);
        manager.selectServer(manager.serverWithUUID("bonjour-Rack"));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("didConnect"); }));
        // Making another server active moves the selection to it, while the Bonjour server keeps
        // its record.
        if (!selected)
            manager.addActiveServer(manager.server("hand"));

        manager.removeServerWithBonjourService(service);
        EXPECT_EQ(manager.serverWithUUID("bonjour-Rack"), nullptr);
        EXPECT_EQ(manager.activeServers().size(), selected ? 1 : 2) << "the active record stays";
        // Drops the events of the first connection, whose "didConnect" would end the wait below
        // too early.
        manager.events.clear();

        manager.addBonjourServerWithService(service);
        ServerCore* back = manager.serverWithUUID("bonjour-Rack");
        ASSERT_NE(back, nullptr);
        // Nothing selects the server this time: adding the service is enough to connect it,
        // because its active record was kept.
        EXPECT_EQ(manager.events.first(), "willConnect");
        EXPECT_EQ(back->state, ServerCore::Connecting);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("didConnect"); }));
        // The server gets its selection back if its record still had it. Otherwise the
        // hand-entered server stays selected.
        EXPECT_EQ(manager.activeServer() == back, selected);
    }
}

TEST_F(ServerManagerCoreTest, FindsAndConnectsAnAgentThatBonjourAnnounces) {
    if (!AvahiTestDaemon::canRun())
        GTEST_SKIP() << "an avahi-daemon of the test's own needs root";
    AvahiTestDaemon daemon;
    ASSERT_EQ(daemon.failure(), "");
    ListManager manager(defaults);
    manager.startBonjour();
    // Port 0 lets the system choose a free one. The port really used comes back with the
    // simulator, and 0 there fails the test.
    AnnouncedSimulator simulator = daemon.runAnnouncedSimulator(
        SIMULATOR_PROGRAM, {"--port", "0", "--name", "Rack 9", "--platform", "2"});
    ASSERT_NE(simulator.port, 0);

    // The service is found while the event loop runs, so the server has to be waited for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.serverWithUUID("bonjour-Rack 9"); }));
    auto* server = static_cast<TestServer*>(manager.serverWithUUID("bonjour-Rack 9"));
    EXPECT_EQ(server->name(), "Rack 9");
    EXPECT_EQ(server->platform, 2);
    // The test did not set a model, so it has to come from what was found on the network.
    EXPECT_FALSE(server->model.isEmpty());
    EXPECT_TRUE(server->hooks.contains("updateModelIcon"));
    manager.selectServer(server);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("didConnect"); }));

    // Ends the simulator and its announcement with it, whereupon the server has to leave the list
    // by itself.
    simulator.process.reset();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.connections().isEmpty(); }));
    EXPECT_EQ(manager.activeServers().size(), 1) << "the active record waits for the agent to come back";
}

} // namespace
