// The protocol client against the simulated agent over real loopback sockets, with and without TLS.
#include "QtPrinting.h"
#include "Requests.h"
#include "ServerDoubles.h"
#include "TestSupport.h"
#include "simulator/SimulatedAgent.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <memory>

namespace {

using std::chrono::milliseconds;

// Members are destroyed in reverse order: the server goes before the agent it talks to and the
// manager it reports to, and the manager before the defaults it was built on.
class ProtocolEndToEnd : public testing::Test {
protected:
    UserDefaults defaults{TestSupport::freshFolder("protocol-end-to-end") + "/defaults.json"};
    RecordingManager manager{defaults};
    std::unique_ptr<SimulatedAgent> agent;
    std::unique_ptr<TestServer> server;

    // The value comes first and the key second: "client-identifier" is what the details request
    // must later carry as its uuid.
    void SetUp() override { defaults.setObject("client-identifier", "uuid"); }

    // Makes a new pair of agent and server, also when called again within a test. The agent has to
    // be started first, as the server's settings take its port. The last setting is the TLS
    // bypass, so by default the server follows what the agent speaks.
    void startAgent(AgentOptions options = AgentOptions()) {
        agent = std::make_unique<SimulatedAgent>(std::move(options));
        ASSERT_TRUE(agent->start());
        server = std::make_unique<TestServer>(
            manualSettings("127.0.0.1", agent->port(), !agent->options().tls), &manager);
    }

    RemoteConnectionOVS& connection() { return *server->connection(); }

    // Plays the part of whoever asks for a connection: the state is set to Connecting before
    // connect() is called. Status 10 comes after the first data set has been read, so true means a
    // session in steady use; false means that the wait ran out.
    bool connectFully() {
        server->state = ServerCore::Connecting;
        server->connect();
        return TestSupport::waitUntil([&] { return server->connectionStatus == 10; });
    }

    // One document received by the agent may hold several requests, so they are joined into a
    // single list in the order of arrival.
    QList<Request> agentRequests() const {
        QList<Request> requests;
        for (const QByteArray& document : agent->requests())
            requests.append(readRequests(document));
        return requests;
    }

    // Fetches written after the first one.
    QList<Request> steadyFetches() const {
        QList<Request> fetches;
        for (const Request& request : agentRequests()) {
            if (request.attribute("type") == "103")
                fetches.append(request);
        }
        // The first fetch belongs to connecting and is dropped. With no fetch yet, or just that
        // one, the list is empty.
        return fetches.mid(1);
    }

    // Connects to a healthy agent, which then turns faulty.
    bool connectWithFault(const QString& fault) {
        // The manager is shared by the rounds of a test, so events of an earlier round would
        // otherwise count as this one's.
        manager.events.clear();
        startAgent();
        if (!connectFully())
            return false;
        AgentFaults faults;
        // False for a name that the agent does not know, so a misspelt fault fails the test
        // instead of passing against a healthy agent.
        const bool known = faults.switchOn(fault);
        agent->setFaults(faults);
        return known;
    }

    // Waits for a failure report, then checks that nothing of the connection is left running.
    void expectFailureReported(const QString& event) {
        // The filter looks for a part of the text: "disconnected" is also met by "disconnected
        // error status 2", while "disconnected error" asks for a report with an error.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.events.filter(event).size() > 0; }))
            << manager.events.join(", ").toStdString();
        EXPECT_EQ(server->connectionStatus, 0);
        EXPECT_FALSE(connection().isConnected());
        EXPECT_FALSE(connection().timersActive());
        EXPECT_FALSE(server->phaseTimerActive());
        EXPECT_TRUE(server->statCollectors().empty());
    }
};

// In the order of the registry, which matters where the list is compared with the types of a fetch
// as a whole.
QStringList standardTypes() {
    QStringList types;
    for (const CollectorClass& c : CollectorRegistry::standard().classes())
        types.append(c.statType);
    return types;
}

// Takes each kind of agent through a full connection, then checks both sides of it: the requests
// the agent got, in order, and the events, statuses and collectors that the client made of the
// answers.
TEST_F(ProtocolEndToEnd, ConnectsWithAndWithoutTlsAndCompression) {
    struct Case {
        const char* name;
        bool tls;
        bool compress;
        // The one TLS version that the agent speaks; any when empty.
        QString tlsVersion;
    };
    const Case cases[] = {{"TLS", true, false, ""},
                          {"plain", false, false, ""},
                          {"TLS, compressed", true, true, ""},
                          {"an older agent of TLS 1.0", true, false, "1.0"},
                          {"an older agent of TLS 1.1", true, false, "1.1"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Events and statuses are cleared together because they are read in parallel: the status
        // at an index is the one held when the event at that index was reported.
        manager.events.clear();
        manager.statuses.clear();
        AgentOptions options;
        options.tls = test.tls;
        options.tlsVersion = test.tlsVersion;
        options.compress = test.compress;
        startAgent(options);
        ASSERT_TRUE(connectFully()) << server->detailedStatusDescription().toStdString();

        const QList<Request> requests = agentRequests();
        // Stops the test here if the handshake is short, as the next lines index the first three
        // requests.
        ASSERT_GE(requests.size(), 3);
        EXPECT_EQ(requests[0].attribute("type"), "100");
        EXPECT_EQ(requests[1].attribute("type"), "101");
        EXPECT_EQ(requests[1].attribute("uuid"), "client-identifier");
        EXPECT_EQ(requests[2].attribute("type"), "103");
        EXPECT_EQ(requests[2].childTypes, standardTypes());

        // 7 at the acceptance, 8 while the first data set is read, 9 when connected, then 10.
        for (const auto& [event, status] : {std::pair<QString, qint64>{"acceptedAuthorization", 7},
                                            {"readFirstSetPercentage", 8},
                                            {"didConnect", 9}}) {
            const qsizetype index = manager.events.indexOf(event);
            ASSERT_GE(index, 0) << event.toStdString();
            EXPECT_EQ(manager.statuses[index], status) << event.toStdString();
        }
        // The last progress report is compared with the connection event, so no progress may
        // follow it.
        EXPECT_LT(manager.events.lastIndexOf("readFirstSetPercentage"), manager.events.indexOf("didConnect"));
        EXPECT_EQ(manager.progress.first(), 0.0);
        EXPECT_LE(manager.progress.last(), 1.0);
        EXPECT_EQ(server->serverProtocolVersion, 3);
        EXPECT_FALSE(server->serverUUID.isEmpty());
        // The agent may offer types that the standard registry lacks; those are passed over, and a
        // collector is expected just for the types that both sides know.
        for (const QString& type : agent->statisticTypes()) {
            if (standardTypes().contains(type)) {
                EXPECT_EQ(server->statCollectors().count(type), 1u) << type.toStdString();
            }
        }
        EXPECT_GT(server->statCollectors().at("cpu")->sampleAtIndex(0, 0).sampleID, 0);
        server->eject();
    }
}

// An entry set to connect without TLS, against an agent that speaks TLS: the agent takes the hello for a
// broken handshake and closes without a word, and the failure says what that may mean.
TEST_F(ProtocolEndToEnd, APlainEntryAgainstATlsAgentSaysWhyItFails) {
    startAgent();
    // Replaces the server that startAgent() made to match the agent. The bypass is now on while
    // the agent keeps TLS, so the two ends disagree.
    server = std::make_unique<TestServer>(manualSettings("127.0.0.1", agent->port(), true), &manager);
    server->state = ServerCore::Connecting;
    server->connect();
    expectFailureReported("disconnected");
    // Compares the whole list, so a second report or any event before the failure would show.
    EXPECT_EQ(manager.events, QStringList{"disconnected error status 2"});
    ASSERT_TRUE(manager.lastError.has_value());
    EXPECT_EQ(manager.lastError->description,
              "The server closed the connection at once; it may speak TLS, but its entry is set to connect "
              "without TLS");
}

// The hook stands in for a user at the passcode prompt. The request for a passcode takes "0000"
// from the list, its rejection takes "1234", and the acceptance takes nothing.
TEST_F(ProtocolEndToEnd, PasscodeRejectedThenAccepted) {
    AgentOptions options;
    options.passcode = "1234";
    startAgent(options);
    QStringList typed = {"0000", "1234"};
    manager.hook = [&](const QString& event, ServerCore* s) {
        // The ending matches the requested, rejected and accepted events alike, so the accepted
        // one is ruled out by name. An empty list ends the answers, and takeFirst() is not called
        // on it.
        if (event.endsWith("Authorization") && event != "acceptedAuthorization" && !typed.isEmpty())
            s->sendPasscode(typed.takeFirst());
    };
    ASSERT_TRUE(connectFully());
    EXPECT_EQ(manager.events.mid(0, 3),
              (QStringList{"requestedAuthorization", "rejectedAuthorization", "acceptedAuthorization"}));
    // The status stays at 3 through the rejection, as the session still waits for a passcode, and
    // moves to 7 when one is accepted.
    EXPECT_EQ(manager.statuses.mid(0, 3), (QList<qint64>{3, 3, 7}));
    QStringList codes;
    for (const Request& request : agentRequests()) {
        if (request.attribute("type") == "102")
            codes.append(request.attribute("code"));
    }
    EXPECT_EQ(codes, (QStringList{"0000", "1234"}));
}

// The sample identifier that a fetch gives for one type: a child with "samples=42" yields 42. The
// result is -1 if the fetch does not ask for the type or gives no number, which no real identifier
// can be mistaken for, as the pattern takes digits alone.
qint64 heldIdentifier(const Request& fetch, const QString& type) {
    const qsizetype index = fetch.childTypes.indexOf(type);
    if (index < 0)
        return -1;
    const QRegularExpressionMatch match = QRegularExpression("samples=(\\d+)").match(fetch.children[index]);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

TEST_F(ProtocolEndToEnd, SteadyFetchesAskForDueCollectorsWithGrowingIdentifiers) {
    startAgent();
    ASSERT_TRUE(connectFully());
    // The scheduled fetch asks for everything with a schedule; the checks after it only for what is due.
    auto fetchesWithCpu = [&] {
        // Leaves out two fetches in all: steadyFetches() drops the one made while connecting, and
        // mid(1) the scheduled one after it.
        const QList<Request> fetches = steadyFetches().mid(1);
        return std::count_if(fetches.begin(), fetches.end(),
                             [](const Request& r) { return r.childTypes.contains("cpu"); });
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fetchesWithCpu() >= 2; }));
    const QList<Request> fetches = steadyFetches();
    EXPECT_TRUE(fetches[0].childTypes.contains("smart"));
    // Starting from 0 also makes the first identifier prove itself: cpu must already hold a sample
    // when it is asked for again.
    qint64 previous = 0;
    int withCpu = 0;
    for (const Request& fetch : fetches.mid(1)) {
        EXPECT_FALSE(fetch.childTypes.contains("smart")) << "due once a minute";
        const qint64 held = heldIdentifier(fetch, "cpu");
        // This fetch does not ask for cpu, so it has no identifier to compare and the last one
        // seen stays in force.
        if (held < 0)
            continue;
        ++withCpu;
        EXPECT_GT(held, previous);
        previous = held;
    }
    EXPECT_GE(withCpu, 2);
    // The 1 stands for the scheduled fetch, which the loop skipped. With cpu in 2 fetches there
    // must be at least 4: the scheduled one, those two, and one that left cpu out.
    EXPECT_GT(fetches.size(), withCpu + 1) << "checks between cpu's due times ask for less";
}

TEST_F(ProtocolEndToEnd, HistoryFetchFillsEveryScale) {
    startAgent();
    ASSERT_TRUE(connectFully());
    StatCollector* cpu = server->statCollectors().at("cpu").get();
    cpu->selected = true;
    cpu->needsUpdate = true;
    // Counted before the fetch is asked for. The wait needs both conditions: an empty queue could
    // be the state before anything was sent, and a higher count alone is reached before the reply
    // has been handled.
    const qsizetype before = agent->requests().size();
    connection().fetchHistory();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return agent->requests().size() > before && connection().queue().empty(); }));
    // Mode 0 is left out because connecting already fills it; modes 1 to 7 have to come from the
    // history fetch.
    for (int mode = 1; mode < 8; ++mode)
        EXPECT_GT(cpu->sampleAtIndex(0, mode).sampleID, 0) << "mode " << mode;
}

// Each fault breaks the framing of a reply or cuts it short, so the client cannot find where the
// next one starts. The session must end with a single report and leave no timer or collector
// behind.
TEST_F(ProtocolEndToEnd, FaultsThatEndTheConnectionAreReported) {
    const std::pair<QString, QString> cases[] = {
        {"no-type", "disconnected error"},
        {"huge-length", "disconnected error"},
        {"negative-length", "disconnected error"},
        {"close-mid-body", "disconnected"},
    };
    for (const auto& [fault, event] : cases) {
        SCOPED_TRACE(fault.toStdString());
        ASSERT_TRUE(connectWithFault(fault));
        // Asks for a reply at once, so the fault is met without waiting for the next scheduled
        // fetch.
        connection().fetchHistory();
        expectFailureReported(event);
        EXPECT_EQ(manager.events.filter("disconnected").size(), 1);
    }
}

// Here the fault lies within a reply whose end can still be found, so the client may drop or
// misread the content but must keep the session. Each fault is met at least twice, then the agent
// is healed to show that new samples still arrive.
TEST_F(ProtocolEndToEnd, FaultsInsideABodyAreSurvived) {
    const QString cases[] = {"bad-deflate",    "bomb",         "malformed",       "bad-interval",
                             "session-change", "split",        "merge",           "nested-headers",
                             "many-hellos",    "deep-nesting", "fetch-answer=101"};
    for (const QString& fault : cases) {
        SCOPED_TRACE(fault.toStdString());
        ASSERT_TRUE(connectWithFault(fault));
        // The second round shows that the first faulty reply left nothing behind that would stop
        // the next from being handled.
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = agent->requests().size();
            connection().fetchHistory();
            ASSERT_TRUE(TestSupport::waitUntil(
                [&] { return agent->requests().size() > before && connection().queue().empty(); }));
        }
        EXPECT_EQ(server->connectionStatus, 10);
        EXPECT_TRUE(manager.events.filter("disconnected").isEmpty());
        EXPECT_FALSE(manager.saw("requestedAuthorization"));
        QStringList handshake;
        // Everything but fetches is gathered. Exactly one hello and one set of details may remain:
        // a header hidden in a body must not draw a passcode or a second handshake.
        for (const Request& request : agentRequests()) {
            if (request.attribute("type") != "103")
                handshake.append(request.attribute("type"));
        }
        EXPECT_EQ(handshake, (QStringList{"100", "101"})) << "headers in a body send nothing";
        // Healthy again, the next reply is filed.
        agent->setFaults(AgentFaults());
        // A sample newer than this one can only be filed from a reply that was read properly,
        // whereas the status alone would not tell whether data still gets in.
        const double before = server->statCollectors().at("cpu")->sampleAtIndex(0, 0).sampleID;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return server->statCollectors().at("cpu")->sampleAtIndex(0, 0).sampleID > before; }));
    }
}

// A first data set as long as a reply may be, plain or in stored deflate blocks: read, inflated and filed
// whole (or the attempt would end with an error), the network collector holding its most items.
TEST_F(ProtocolEndToEnd, ReplyAsLongAsTheLimitIsFiledWhole) {
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        manager.events.clear();
        AgentOptions options;
        options.compress = compress;
        // Set in the options before the agent starts, since the long reply has to be the first
        // data set.
        options.faults.fullReply = true;
        startAgent(options);
        // A sanitizer build on a loaded machine may take longer over 64 MiB than a user's build may.
        ConnectionTimings timings;
        timings.firstDataPhase = timings.read = std::chrono::minutes(10);
        server->setTimings(timings);
        server->state = ServerCore::Connecting;
        server->connect();
        const auto lost = [&] { return !manager.events.filter("disconnected").isEmpty(); };
        // Also ends on a lost connection, so a failure shows at once and not after the ten minutes
        // that the wait allows. That limit equals the two timings above.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server->connectionStatus == 10 || lost(); }, 600000));
        ASSERT_FALSE(lost()) << manager.events.join(", ").toStdString();
        const StatCollector& network = *server->statCollectors().at("network");
        ASSERT_EQ(network.items().size(), StatCollector::kMaxItems);
        // The padding's items follow the agent's own interfaces, in order, each with its sample.
        const auto& last = network.items().back();
        EXPECT_TRUE(last->key.startsWith("full-")) << last->key.toStdString();
        EXPECT_GT(last->sampleAtIndex(0, 0).sampleID, 0);
        EXPECT_GT(server->statCollectors().at("cpu")->sampleAtIndex(0, 0).sampleID, 0);
        // The session goes on with the replies after it.
        agent->setFaults(AgentFaults());
        // The wait asks for more than one new fetch: with 1 before, it ends at 3.
        const QList<Request>::size_type before = steadyFetches().size();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return steadyFetches().size() > before + 1; }));
        EXPECT_EQ(server->connectionStatus, 10);
        server->eject();
    }
}

// The agent takes 1000 ms to answer while each phase is given 150 ms, so the phase under way when
// it turns slow has to run out. Slowing it at a chosen event picks that phase and lets the earlier
// ones pass at full speed.
TEST_F(ProtocolEndToEnd, SlowAgentRunsIntoEachPhaseTimeout) {
    struct Case {
        const char* name;
        QString passcode;
        // The event after which the agent turns slow.
        QString slowAfter;
    };
    const Case cases[] = {
        {"TLS handshake", "", ""},
        {"passcode answer", "1234", "requestedAuthorization"},
        {"first data", "", "acceptedAuthorization"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        manager.events.clear();
        AgentOptions options;
        options.passcode = test.passcode;
        startAgent(options);
        ConnectionTimings timings;
        timings.securePhase = timings.passcodePhase = timings.firstDataPhase = milliseconds(150);
        server->setTimings(timings);
        AgentFaults slow;
        slow.replyDelay = milliseconds(1000);
        // With no event to wait for, the agent is slow before the connection starts, and the hook
        // below then matches nothing.
        if (test.slowAfter.isEmpty())
            agent->setFaults(slow);
        manager.hook = [&](const QString& event, ServerCore* s) {
            if (event != test.slowAfter)
                return;
            // The agent is slowed before the passcode is sent. The other way round, the answer
            // could still come in time and the passcode phase would not run out.
            agent->setFaults(slow);
            if (event == "requestedAuthorization")
                s->sendPasscode("1234");
        };
        server->state = ServerCore::Connecting;
        server->connect();
        expectFailureReported("failedToConnect");
        EXPECT_EQ(server->state, ServerCore::Idle);
        // The hook refers to variables of this round, so it is removed before they go out of
        // scope.
        manager.hook = nullptr;
        TestSupport::spin(100);
    }
}

// An agent that answers the hello or the client details with something that does not move the status
// leaves the session waiting for the welcome, which its phase timer ends.
TEST_F(ProtocolEndToEnd, AnswersThatDoNotMoveTheStatusRunIntoTheWelcomePhase) {
    const QString cases[] = {"hello-answer=104",   "hello-answer=none",  "hello-answer=999",
                             "hello-answer=101",   "details-answer=104", "details-answer=none",
                             "details-answer=100", "details-answer=103"};
    for (const QString& fault : cases) {
        SCOPED_TRACE(fault.toStdString());
        manager.events.clear();
        AgentOptions options;
        // Switched on before the agent starts, because the faulty answer is one of the first two
        // it gives. An unknown name stops the test.
        ASSERT_TRUE(options.faults.switchOn(fault));
        startAgent(options);
        ConnectionTimings timings;
        timings.welcomePhase = milliseconds(300);
        server->setTimings(timings);
        server->state = ServerCore::Connecting;
        server->connect();
        expectFailureReported("failedToConnect");
        EXPECT_EQ(manager.events, QStringList{"failedToConnect"});
        // A bad answer to the hello leaves the hello as the sole request; a bad answer to the
        // details leaves two, hello and details.
        EXPECT_EQ(agentRequests().size(), fault.startsWith("hello") ? 1 : 2)
            << "nothing sent after the answer";
    }
}

TEST_F(ProtocolEndToEnd, ReconnectsAfterTheWait) {
    startAgent();
    ConnectionTimings timings;
    timings.reconnectWait = milliseconds(100);
    server->setTimings(timings);
    ASSERT_TRUE(connectFully());
    // As the server manager does for a connected server that drops.
    manager.hook = [](const QString& event, ServerCore* s) {
        // Starts the wait only for a server that was fully connected and knows its agent's
        // identifier. A drop in any other state, such as a failed attempt while reconnecting, does
        // not start it again from here.
        if (event.startsWith("disconnected") && s->state == ServerCore::Connected && !s->serverUUID.isEmpty())
            s->startReconnect();
    };
    AgentFaults faults;
    faults.closeMidBody = true;
    agent->setFaults(faults);
    connection().fetchHistory();
    // The agent is healed only once the server is waiting to reconnect, so the drop is sure to
    // have happened and the next attempt meets a working agent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->state == ServerCore::Reconnecting; }));
    agent->setFaults(AgentFaults());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->connectionStatus == 10; }));
    EXPECT_EQ(server->state, ServerCore::Connected);
    EXPECT_EQ(server->reconnectAttempts, 1);
    // One from the first connection and one from the second, which shows that the reconnection
    // went through the full sequence.
    EXPECT_EQ(manager.events.filter("didConnect").size(), 2);
}

} // namespace
