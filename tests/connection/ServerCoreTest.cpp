// The server core: settings, preferences, phase timers and reconnection.
#include "ProtocolFixture.h"
#include "QtPrinting.h"
#include "collectors/CollectorRegistry.h"
#include "connection/VNKDeviceLogger.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace {

using ServerCoreTest = ProtocolFixture;

// Timings in which no wait ends but the one that a test shortens.
ConnectionTimings patientTimings() {
    ConnectionTimings timings;
    // The assignment runs from right to left, so six phases get one hour each. The read, write,
    // first fetch and collector check limits keep their defaults, and a test that needs those out
    // of the way has to set them too.
    timings.connectPhase = timings.securePhase = timings.welcomePhase = timings.passcodePhase =
        timings.firstDataPhase = timings.reconnectWait = std::chrono::hours(1);
    return timings;
}

// How many lines of the log window say that the test agent timed out waiting for that.
qsizetype timeoutLines(const QString& waitedFor, const QString& seconds) {
    // Both places are filled in one call, so "0.03" and "the welcome" give "timed out after 0.03 s
    // waiting for the welcome". The server name is the one that manualSettings() gives.
    const QString line =
        QString("Server 'Test agent' timed out after %1 s waiting for %2\n").arg(seconds, waitedFor);
    // The logger is shared, so lines from earlier cases stay in the view. Callers have to compare
    // the count before and after instead of expecting a fixed number.
    return VNKDeviceLogger::sharedLogger().textView()->toPlainText().count(line);
}

// Each case starts from a server stamped 1000 and checks two results apart: whether a value
// changed, and which time the server holds afterwards.
TEST_F(ServerCoreTest, SettingsAreAppliedOnlyWhenNewer) {
    struct Case {
        const char* name;
        QVariantMap changes;
        bool changed;
        double lastchange;
    };
    // Times and ports come both as numbers and as text. The text "1000" equals the stored 1000.0
    // and so is not newer, which is why the port 1 beside it is ignored.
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
        // insert() replaces the value under an existing key, so a case lists just what differs
        // from the base settings.
        for (auto it = test.changes.begin(); it != test.changes.end(); ++it)
            settings.insert(it.key(), it.value());
        // The return value speaks of the values, not of the time: with 1001 and the same values it
        // is false, yet lastchange() moves from 1000 to 1001.
        EXPECT_EQ(server->updateSettings(settings), test.changed);
        EXPECT_EQ(server->lastchange(), test.lastchange);
    }
}

// Here the settings are passed as they stand, without a full base map beneath them, so a missing
// key has to leave the server's own value alone.
TEST_F(ServerCoreTest, AFieldTheSettingsDoNotBringKeepsItsValue) {
    struct Case {
        const char* name;
        QVariantMap settings;
        bool changed;
        QString expectedName;
        qint64 expectedPort;
        double lastchange;
    };
    // Without "lastupdate" the settings do not count as newer: the last row changes neither name
    // nor port, and the time stays at 1000.
    const Case cases[] = {
        {"newer, nothing else", {{"lastupdate", 2000.0}}, false, "Test agent", 6000, 2000},
        {"newer name", {{"lastupdate", 2000.0}, {"name", "Renamed"}}, true, "Renamed", 6000, 2000},
        {"newer port", {{"lastupdate", "2000"}, {"port", 7000}}, true, "Test agent", 7000, 2000},
        {"no time", {{"name", "Renamed"}, {"port", 7000}}, false, "Test agent", 6000, 1000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Address, port and TLS bypass all differ from the defaults of manualSettings(), so a
        // field that fell back to those defaults would be noticed.
        makeServer(manualSettings("agent.example", 6000, true));
        connectFully();
        EXPECT_EQ(server->updateSettings(test.settings), test.changed);
        EXPECT_EQ(server->name(), test.expectedName);
        EXPECT_EQ(server->address(), "agent.example");
        EXPECT_TRUE(server->sslBypass());
        EXPECT_EQ(server->lastchange(), test.lastchange);
        // Status 10 is that of the full connection, so the update has not disturbed the running
        // session.
        EXPECT_EQ(server->connectionStatus, 10);
        // The next attempt goes where the server is.
        server->disconnect();
        server->connect();
        EXPECT_EQ(stream().host, "agent.example");
        // The port is checked on the connection as well as on the server, since the attempt is
        // made with the connection's value.
        EXPECT_EQ(connection().port, test.expectedPort);
        EXPECT_EQ(server->port(), test.expectedPort);
    }
}

TEST_F(ServerCoreTest, NewAddressIsUsedFromTheNextAttempt) {
    connectFully();
    QVariantMap settings = manualSettings("agent.example", 6000);
    // manualSettings() stamps 1000, so the time has to be raised for the new address to be taken
    // by a server that already holds 1000.
    settings["lastupdate"] = 2000.0;
    EXPECT_TRUE(server->updateSettings(settings));
    // The update reports a change, but the open connection goes on with the old address until it
    // is closed and opened again.
    EXPECT_TRUE(connection().isConnected());
    EXPECT_EQ(server->connectionStatus, 10);
    server->disconnect();
    server->connect();
    EXPECT_EQ(stream().host, "agent.example");
}

TEST_F(ServerCoreTest, BonjourServerTakesItsIdentityFromTheService) {
    // The service name "Lab" and the name in the TXT data differ, which shows where each part of
    // the identity comes from. The two escaped bytes are one accented letter in UTF-8, and the
    // platform comes as text.
    BonjourService service{
        "Lab", "_zuvedavariz._tcp", "local.", 5109, {{"name", "Lab Mac \xc3\xa9"}, {"platform", "2"}}, {}};
    makeServer({{"service", QVariant::fromValue(service)}});
    // The identifier is "bonjour-" followed by the service name, while the displayed name below
    // comes from the TXT data.
    EXPECT_EQ(server->uuid(), "bonjour-Lab");
    EXPECT_EQ(server->serverUUID, "bonjour-Lab");
    EXPECT_EQ(server->name(), QString::fromUtf8("Lab Mac \xc3\xa9"));
    EXPECT_EQ(server->type(), ServerCore::Bonjour);
    EXPECT_EQ(server->platform, 2);
    // A service brings no "lastupdate", so the time starts at 0.
    EXPECT_EQ(server->lastchange(), 0.0);
}

TEST_F(ServerCoreTest, PreferencesAreKeptPerServer) {
    server->setPreference("Macmini9,1", "model");
    server->setPreference(2, "platform");
    // This server is built from the same settings, so it shares the identifier under which the
    // preferences were stored. Its constructor runs setup(), which reads them back.
    TestServer other(manualSettings(), &manager);
    EXPECT_EQ(other.model, "Macmini9,1") << "setup reads the stored model";
    EXPECT_EQ(other.platform, 2);
    // An invalid QVariant removes the key. The platform stored beside it has to survive.
    server->setPreference(QVariant(), "model");
    EXPECT_FALSE(server->preferenceForKey("model").isValid());
    EXPECT_EQ(server->preferenceForKey("platform").toInt(), 2);
    // Saved once the event loop turns; the flush writes it now.
    ASSERT_TRUE(defaults.flush());
    // A second store opened on the same file sees what was written to disk, not what the first one
    // holds in memory.
    UserDefaults reread(defaults.filePath());
    EXPECT_EQ(reread.dictionaryForKey("servers-cache").value(server->uuid()).toMap(),
              (QVariantMap{{"platform", 2}}));
}

// From the connect to the first data, whatever the agent answers, a phase timer ends every wait on it, and
// the log says what the server waited for. Only the phase under test is short, and the agent's bytes are all
// there before it starts.
TEST_F(ServerCoreTest, EveryPhaseEndsInTimeout) {
    using Phase = ConnectionTimings::Duration ConnectionTimings::*;
    // The pointer to member lets a row name the timing to be shortened, so one loop can serve
    // every phase.
    struct Case {
        const char* name;
        Phase phase;
        bool tlsBypass;
        // Brings the connection from just after connect() to the wait under test, by playing the
        // agent's side of the stream.
        std::function<void()> reach;
        const char* waitedFor;
    };
    // The stream has to be open before its TLS handshake can finish, so the order of the two calls
    // matters.
    const auto secured = [this] {
        stream().finishOpen();
        stream().finishTls();
    };
    // Returns a step for the table. The replies are captured by value because the step runs later
    // in the loop, when the argument is long gone.
    const auto answered = [this, secured](const QByteArray& replies) {
        return [this, secured, replies] {
            secured();
            stream().arrive(replies);
        };
    };
    const QByteArray welcome = "<ovk type=\"100\" protocol=\"3\"></ovk>";
    const Phase welcomePhase = &ConnectionTimings::welcomePhase;
    const char* const details = "the server details";
    // Any answer to the hello but a welcome leaves the server waiting for the welcome. Once that
    // has come, the wait is for the details, still under the limit of the welcome phase, and a
    // second welcome does not count as details.
    const Case cases[] = {
        {"connect", &ConnectionTimings::connectPhase, false, [] {}, "the connection"},
        {"TLS handshake", &ConnectionTimings::securePhase, false, [this] { stream().finishOpen(); },
         "the TLS handshake"},
        {"welcome after TLS", welcomePhase, false, secured, "the welcome"},
        {"welcome without TLS", welcomePhase, true, [this] { stream().finishOpen(); }, "the welcome"},
        {"hello answered with 104", welcomePhase, false, answered("<ovk type=\"104\"></ovk>"), "the welcome"},
        {"hello answered without type", welcomePhase, false, answered("<ovk protocol=\"3\"></ovk>"),
         "the welcome"},
        {"hello answered with an unknown type", welcomePhase, false, answered("<ovk type=\"7\"></ovk>"),
         "the welcome"},
        {"server details", welcomePhase, false, answered(welcome), details},
        {"details answered with 104", welcomePhase, false, answered(welcome + "<ovk type=\"104\"></ovk>"),
         details},
        {"details answered without type", welcomePhase, false, answered(welcome + "<ovk auth=\"0\"></ovk>"),
         details},
        {"details answered with a second welcome", welcomePhase, false, answered(welcome + welcome), details},
        {"passcode answer", &ConnectionTimings::passcodePhase, false,
         [&] {
             // The passcode is sent once the stream is secured, and from then on the passcode
             // phase sets the limit.
             secured();
             server->sendPasscode("1");
         },
         "the passcode answer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings("127.0.0.1", 5109, test.tlsBypass));
        ConnectionTimings timings = patientTimings();
        // This is the one short limit; the log gives the 30 ms as 0.03 s. The timings are set
        // before connect() so that the first phase already uses them.
        timings.*test.phase = std::chrono::milliseconds(30);
        server->setTimings(timings);
        manager.events.clear();
        // Counted before the attempt, because several cases wait for the same thing and their
        // lines add up in the shared log.
        const qsizetype lines = timeoutLines(test.waitedFor, "0.03");
        // The state is set by hand because connect() is called directly here. The Idle expected at
        // the end then shows that the timeout resets it.
        server->state = ServerCore::Connecting;
        server->connect();
        test.reach();
        // The timer still runs after the replies, so none of them was taken as the end of the
        // wait.
        ASSERT_TRUE(server->phaseTimerActive());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("failedToConnect"); }));
        // The log view is polled too, so the line need not be there at the moment the callback is
        // heard.
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return timeoutLines(test.waitedFor, "0.03") == lines + 1; }));
        // The whole list is compared, so a second failure or an added disconnection would be
        // caught as well.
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
    ConnectionTimings timings = patientTimings();
    // One second is logged as "1", without decimals, and the text counted below has to match that.
    timings.firstDataPhase = std::chrono::milliseconds(1000);
    server->setTimings(timings);
    const qsizetype lines = timeoutLines("the first data", "1");
    // Leaves the server accepted but without data, at status 7, where the first data phase is the
    // limit that counts.
    authorise();
    EXPECT_EQ(server->connectionStatus, 7);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.saw("failedToConnect"); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return timeoutLines("the first data", "1") == lines + 1; }));
    EXPECT_EQ(server->connectionStatus, 0);
    // The connection's own timers have to stop as well, not just the server's phase timer.
    EXPECT_FALSE(connection().timersActive());
}

// Connected, no phase timer runs: each wait on the agent ends in the socket's own limit for that read or
// write, and the session is lost with an error, which the reconnection rule takes from there.
TEST_F(ServerCoreTest, ConnectedWaitsEndInTheSocketsLimits) {
    using Limit = ConnectionTimings::Duration ConnectionTimings::*;
    // A row names one socket limit and the agent's behaviour around the fetch, so that this limit
    // alone can end the session.
    struct Case {
        const char* name;
        Limit limit;
        // What the agent does before and after the client writes a fetch.
        std::function<void()> before;
        std::function<void()> after;
    };
    const Case cases[] = {
        {"a fetch never answered", &ConnectionTimings::read, [] {}, [] {}},
        {"a body that stops short", &ConnectionTimings::read, [] {},
         [this] {
             // The header announces 400 bytes but 16 follow, so the read stays unfinished until
             // its limit ends it.
             reply(header(400));
             reply("<ovk type=\"104\">");
         }},
        {"a request that cannot be written", &ConnectionTimings::write, [this] { stream().writeRoom = 0; },
         [] {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        ConnectionTimings timings = patientTimings();
        // These are raised as well, so that neither a scheduled fetch nor a collector check can
        // step in while a case runs.
        timings.read = timings.write = timings.firstFetchDelay = timings.collectorCheck =
            std::chrono::hours(1);
        server->setTimings(timings);
        connectFully();
        ASSERT_EQ(server->connectionStatus, 10);
        // The limit is shortened after the handshake, which could otherwise run into the 200 ms
        // itself. It applies to the fetch made below.
        timings.*test.limit = std::chrono::milliseconds(200);
        server->setTimings(timings);
        manager.events.clear();
        test.before();
        // Called directly, since the first scheduled fetch is an hour away.
        connection().fetch();
        test.after();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !manager.events.isEmpty(); }));
        // The text holds both facts: an error was given, and the server was still at status 10
        // when the connection was lost.
        EXPECT_EQ(manager.events, QStringList{"disconnected error status 10"});
        EXPECT_FALSE(connection().isConnected());
    }
}

TEST_F(ServerCoreTest, ReconnectionWaitsThenConnectsAgain) {
    ConnectionTimings timings = patientTimings();
    timings.reconnectWait = std::chrono::milliseconds(30);
    server->setTimings(timings);
    connectFully();
    // Starting counts as the first attempt, although the connection is not tried until the 30 ms
    // have passed.
    server->startReconnect();
    EXPECT_EQ(server->state, ServerCore::Reconnecting);
    EXPECT_EQ(server->reconnectAttempts, 1);
    // A "connecting" noted earlier would satisfy the wait below at once.
    server->hooks.clear();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->hooks.contains("connecting"); }));
    EXPECT_EQ(server->connectionStatus, 1);
    EXPECT_TRUE(server->phaseTimerActive()) << "the connect phase is armed";
    // Called while an attempt is under way, this counts one more: 1 becomes 2.
    server->reconnect();
    EXPECT_EQ(server->reconnectAttempts, 2);

    // Left the reconnecting state before the wait ended: nothing happens.
    server->silentEject();
    server->startReconnect();
    server->state = ServerCore::Idle;
    server->hooks.clear();
    // 100 ms is more than three times the reconnect wait, so a timer that ignored the changed
    // state would have shown itself.
    TestSupport::spin(100);
    EXPECT_FALSE(server->hooks.contains("connecting"));
}

// The server offers its collectors as a map, as a list and by type. After each change the three
// have to agree.
TEST_F(ServerCoreTest, CollectorListAndLookUpFollowTheMapThroughEveryChange) {
    const auto made = [](const char* type) {
        return CollectorRegistry::standard().classForStatType(QString(type))->create();
    };
    // Builds the expected list from the map, in map order. The vectors are compared whole, so the
    // order counts too.
    const auto listed = [&] {
        std::vector<StatCollector*> mapped;
        for (const auto& [type, collector] : server->statCollectors())
            mapped.push_back(collector.get());
        return mapped;
    };
    // Every collector the server has met, mapped or let go: only the mapped ones count their samples against
    // its budget, and one let go outlives it safely.
    std::vector<std::shared_ptr<StatCollector>> met;
    // The steps run on one server, each from what the last one left: load and memory make 2, cpu
    // makes 3, a replacement keeps 3, removing load leaves 2, an absent type changes nothing, and
    // cleanup leaves 0.
    struct Step {
        const char* name;
        std::function<void()> change;
        size_t count;
    };
    const Step steps[] = {
        {"made by replies", [&] { connectFully(loadStat(100) + "<stat type=\"memory\" interval=\"0\"/>"); },
         2},
        {"a type added before the others", [&] { server->setStatCollector("cpu", made("cpu")); }, 3},
        {"a type replaced", [&] { server->setStatCollector("memory", made("memory")); }, 3},
        {"a type removed", [&] { server->removeStatCollector("load"); }, 2},
        {"an absent type removed", [&] { server->removeStatCollector("disks"); }, 2},
        {"all removed", [&] { server->cleanup(); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(server->statCollectors().size(), step.count);
        EXPECT_EQ(server->statCollectorList(), listed());
        // Holding a shared pointer keeps a collector alive after the server lets it go, so its
        // budget can still be asked for in later steps.
        for (const auto& [type, collector] : server->statCollectors()) {
            if (std::find(met.begin(), met.end(), collector) == met.end())
                met.push_back(collector);
        }
        for (const auto& collector : met) {
            const std::vector<StatCollector*> mapped = listed();
            const bool isMapped = std::find(mapped.begin(), mapped.end(), collector.get()) != mapped.end();
            // A mapped collector points to the budget of its server. A replaced or removed one has
            // to hold null, or it would point into a server that may be gone.
            EXPECT_EQ(collector->sampleBudget(), isMapped ? &server->sampleBudget() : nullptr)
                << collector->statType().toStdString();
        }
        // "mem" is the start of "memory" and "memoryx" runs past it. Neither may match, so the
        // look-up has to compare whole names.
        for (const char* type : {"cpu", "disks", "load", "memory", "mem", "memoryx"}) {
            const auto found = server->statCollectors().find(QString(type));
            EXPECT_EQ(server->statCollectorOfType(type),
                      found != server->statCollectors().end() ? found->second : nullptr)
                << type;
        }
    }
    // A server that goes while a graph still holds one of its collectors leaves it counted nowhere.
    server->setStatCollector("cpu", made("cpu"));
    // The map was emptied by the last step, so its first entry is the cpu collector just added.
    // The copied pointer keeps it alive past the server.
    const std::shared_ptr<StatCollector> outliving = server->statCollectors().begin()->second;
    server.reset();
    EXPECT_EQ(outliving->sampleBudget(), nullptr);
}

TEST_F(ServerCoreTest, EjectStopsEverythingAndTellsTheManager) {
    connectFully();
    server->eject();
    // The ejection has to be the last thing heard, and it is checked again after the event loop
    // has run, when a late callback would show.
    EXPECT_EQ(manager.events.last(), "didEject");
    EXPECT_TRUE(server->statCollectors().empty());
    EXPECT_EQ(server->connectionStatus, 0);
    EXPECT_EQ(server->state, ServerCore::Idle);
    EXPECT_FALSE(connection().timersActive());
    EXPECT_FALSE(server->phaseTimerActive());
    TestSupport::spin(50);
    EXPECT_EQ(manager.events.last(), "didEject") << "no disconnection callback follows";
}

TEST_F(ServerCoreTest, CancelEndsEverythingWithoutAnEvent) {
    connectFully();
    server->hooks.clear();
    server->cancel();
    EXPECT_EQ(server->connectionStatus, 0);
    EXPECT_EQ(server->state, ServerCore::Idle);
    EXPECT_FALSE(connection().isConnected());
    EXPECT_FALSE(connection().timersActive());
    EXPECT_FALSE(server->phaseTimerActive());
    TestSupport::spin(50);
    // Unlike eject(), cancel() tells the manager nothing, so the last event is still the one from
    // connecting.
    EXPECT_EQ(manager.events.last(), "didConnect") << "no disconnection callback follows";
}

// The server's list of timers keeps to the connection's schedule: its start and its end stop and forget
// every timer in the list.
TEST_F(ServerCoreTest, ListedTimersEndWithTheSchedule) {
    // Hands a timer to the server and returns a QPointer, which turns null once the timer is
    // destroyed. A day's interval keeps the timer from firing during the test.
    const auto addTimer = [this] {
        auto timer = std::make_unique<QTimer>();
        timer->start(std::chrono::hours(24));
        // Taken before the move, after which the unique pointer is empty.
        const QPointer<QTimer> added = timer.get();
        server->timers().push_back(std::move(timer));
        return added;
    };
    const QPointer<QTimer> before = addTimer();
    connectFully();
    EXPECT_TRUE(before.isNull()) << "the schedule starts with an empty list";
    const QPointer<QTimer> during = addTimer();
    // The agent closes the stream, which ends the schedule. The timer and its entry in the list
    // both have to go.
    stream().end();
    settle();
    EXPECT_TRUE(during.isNull());
    EXPECT_TRUE(server->timers().empty());
}

TEST_F(ServerCoreTest, ServerRemovedFromInsideItsOwnCallbackIsSafe) {
    connectFully();
    // The hook runs inside the manager's callback, before the base class reacts, so the connection
    // is taken down while it is still reporting its own loss.
    manager.hook = [this](const QString& event, ServerCore*) {
        // The prefix matches the event with an error and the one without.
        if (event.startsWith("disconnected"))
            server->cleanupFinal();
    };
    stream().end();
    settle();
    EXPECT_EQ(server->connection(), nullptr);
    // The loop runs once more with the connection gone, so that work left over from it would come
    // to light here.
    settle();
}

} // namespace
