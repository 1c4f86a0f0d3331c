// The server core: settings, preferences, phase timers and reconnection.
#include "ProtocolFixture.h"
#include "QtPrinting.h"

namespace {

using ServerCoreTest = ProtocolFixture;

ConnectionTimings shortTimings() {
    using std::chrono::milliseconds;
    ConnectionTimings timings;
    timings.connectPhase = timings.securePhase = timings.passcodePhase = timings.firstDataPhase =
        milliseconds(30);
    timings.reconnectWait = milliseconds(30);
    return timings;
}

TEST_F(ServerCoreTest, SettingsAreAppliedOnlyWhenNewer) {
    struct Case {
        const char* name;
        QVariantMap changes;
        bool changed;
        double lastchange;
    };
    const Case cases[] = {
        {"older, other values", {{"lastupdate", 999.0}, {"name", "Other"}}, false, 1000},
        {"equal, other values", {{"lastupdate", "1000"}, {"port", 1}}, false, 1000},
        {"newer, same values", {{"lastupdate", 1001.0}}, false, 1001},
        {"newer name", {{"lastupdate", 1001.0}, {"name", "Renamed"}}, true, 1001},
        {"newer port as text", {{"lastupdate", "1002"}, {"port", "6000"}}, true, 1002},
        {"newer TLS bypass", {{"lastupdate", 1001.0}, {"ssl_bypass", "YES"}}, true, 1001},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        QVariantMap settings = manualSettings();
        for (auto it = test.changes.begin(); it != test.changes.end(); ++it)
            settings.insert(it.key(), it.value());
        EXPECT_EQ(server->updateSettings(settings), test.changed);
        EXPECT_EQ(server->lastchange(), test.lastchange);
    }
}

TEST_F(ServerCoreTest, NewAddressIsUsedFromTheNextAttempt) {
    connectFully();
    QVariantMap settings = manualSettings("agent.example", 6000);
    settings["lastupdate"] = 2000.0;
    EXPECT_TRUE(server->updateSettings(settings));
    EXPECT_TRUE(connection().isConnected());
    EXPECT_EQ(server->connectionStatus, 10);
    server->disconnect();
    server->connect();
    EXPECT_EQ(stream().host, "agent.example");
}

TEST_F(ServerCoreTest, BonjourServerTakesItsIdentityFromTheService) {
    BonjourService service{
        "Lab", "_zuvedavariz._tcp", "local.", 5109, {{"name", "Lab Mac \xc3\xa9"}, {"platform", "2"}}, {}};
    makeServer({{"service", QVariant::fromValue(service)}});
    EXPECT_EQ(server->uuid(), "bonjour-Lab");
    EXPECT_EQ(server->serverUUID, "bonjour-Lab");
    EXPECT_EQ(server->name(), QString::fromUtf8("Lab Mac \xc3\xa9"));
    EXPECT_EQ(server->type(), ServerCore::Bonjour);
    EXPECT_EQ(server->platform, 2);
    EXPECT_EQ(server->lastchange(), 0.0);
}

TEST_F(ServerCoreTest, PreferencesAreKeptPerServer) {
    server->setPreference("Macmini9,1", "model");
    server->setPreference(2, "platform");
    TestServer other(manualSettings(), &manager);
    EXPECT_EQ(other.model, "Macmini9,1") << "setup reads the stored model";
    EXPECT_EQ(other.platform, 2);
    server->setPreference(QVariant(), "model");
    EXPECT_FALSE(server->preferenceForKey("model").isValid());
    EXPECT_EQ(server->preferenceForKey("platform").toInt(), 2);
    UserDefaults reread(defaults.filePath());
    EXPECT_EQ(reread.dictionaryForKey("servers-cache").value(server->uuid()).toMap(),
              (QVariantMap{{"platform", 2}}));
}

TEST_F(ServerCoreTest, EveryPhaseEndsInTimeout) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"connect", [] {}},
        {"TLS handshake", [this] { stream().finishOpen(); }},
        {"passcode answer",
         [this] {
             stream().finishOpen();
             stream().finishTls();
             server->sendPasscode("1");
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        server->setTimings(shortTimings());
        manager.events.clear();
        server->state = ServerCore::Connecting;
        server->connect();
        test.reach();
        ASSERT_TRUE(server->phaseTimerActive());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("failedToConnect"); }));
        EXPECT_EQ(manager.events, QStringList{"failedToConnect"}) << "no disconnection callback";
        EXPECT_EQ(server->hooks.filter("failedToConnect").size(), 1);
        EXPECT_EQ(server->connectionStatus, 0);
        EXPECT_EQ(server->state, ServerCore::Idle);
        EXPECT_FALSE(connection().isConnected());
        EXPECT_FALSE(server->phaseTimerActive());
    }
}

TEST_F(ServerCoreTest, FirstDataPhaseTimesOutWhenTheAgentGoesQuiet) {
    // Only the phase that is meant to run out is short, and long enough to outlast the handshake's own
    // event passes on a busy machine.
    ConnectionTimings timings;
    timings.firstDataPhase = std::chrono::milliseconds(1000);
    server->setTimings(timings);
    authorise();
    EXPECT_EQ(server->connectionStatus, 7);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("failedToConnect"); }));
    EXPECT_EQ(server->connectionStatus, 0);
    EXPECT_FALSE(connection().timersActive());
}

TEST_F(ServerCoreTest, ReconnectionWaitsThenConnectsAgain) {
    // A short wait before trying again; the phases keep their lengths, so that none runs out on the way.
    ConnectionTimings timings;
    timings.reconnectWait = std::chrono::milliseconds(30);
    server->setTimings(timings);
    connectFully();
    server->startReconnect();
    EXPECT_EQ(server->state, ServerCore::Reconnecting);
    EXPECT_EQ(server->reconnectAttempts, 1);
    server->hooks.clear();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->hooks.contains("connecting"); }));
    EXPECT_EQ(server->connectionStatus, 1);
    EXPECT_TRUE(server->phaseTimerActive()) << "the connect phase is armed";
    server->reconnect();
    EXPECT_EQ(server->reconnectAttempts, 2);

    // Left the reconnecting state before the wait ended: nothing happens.
    server->silentEject();
    server->startReconnect();
    server->state = ServerCore::Idle;
    server->hooks.clear();
    TestSupport::spin(100);
    EXPECT_FALSE(server->hooks.contains("connecting"));
}

TEST_F(ServerCoreTest, EjectStopsEverythingAndTellsTheManager) {
    connectFully();
    server->eject();
    EXPECT_EQ(manager.events.last(), "didEject");
    EXPECT_TRUE(server->statCollectors().empty());
    EXPECT_EQ(server->connectionStatus, 0);
    EXPECT_EQ(server->state, ServerCore::Idle);
    EXPECT_FALSE(connection().timersActive());
    EXPECT_FALSE(server->phaseTimerActive());
    TestSupport::spin(50);
    EXPECT_EQ(manager.events.last(), "didEject") << "no disconnection callback follows";
}

TEST_F(ServerCoreTest, ServerRemovedFromInsideItsOwnCallbackIsSafe) {
    connectFully();
    manager.hook = [this](const QString& event, ServerCore*) {
        if (event.startsWith("disconnected"))
            server->cleanupFinal();
    };
    stream().end();
    settle();
    EXPECT_EQ(server->connection(), nullptr);
    settle();
}

} // namespace
