/*
 * Drives one ServerCore over a fake stream, one scripted step at a time. The constructor prepares
 * the server, open() starts the connection and takes it through opening and TLS, and perform()
 * then maps a script's steps to methods. These act on the stream, or on the server and its
 * collectors, and let FuzzEnvironment settle so that the consequences are worked off before the
 * next step. The stream can be absent between steps, so it is asked for anew each time and a step
 * for it does nothing without one.
 */
#include "FakeNetworkClient.h"

#include "FuzzEnvironment.h"
#include "connection/RemoteConnectionOVS.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

// Built on first use and kept, since the fuzz target makes a new client for each input.
const QVariantMap& serverSettings() {
    static const QVariantMap settings{{"uuid", "5E1F0C2A-0000-4000-8000-00000000F022"},
                                      {"name", "Fuzzed agent"},
                                      {"address", "127.0.0.1"},
                                      {"port", 5109},
                                      {"ssl_bypass", false},
                                      {"lastupdate", 1000.0}};
    return settings;
}

// A day for every wait: the caller decides when a phase runs out, and no fetch starts by itself.
ConnectionTimings timingsThatNeverRunOut() {
    const std::chrono::milliseconds day = std::chrono::hours(24);
    ConnectionTimings timings;
    timings.connectPhase = timings.securePhase = timings.welcomePhase = timings.passcodePhase = day;
    timings.firstDataPhase = day;
    timings.reconnectWait = timings.tcpConnect = timings.write = timings.read = day;
    timings.collectorCheck = timings.firstFetchDelay = day;
    return timings;
}

// The client identifier as a registered default, which is never saved.
UserDefaults& withClientIdentifier(UserDefaults& defaults) {
    defaults.registerDefaults({{"uuid", "0F0F0F0F-0000-4000-8000-00000000C11E"}});
    return defaults;
}

} // namespace

// The revision is read after the identifier is registered, so the destructor compares with a state
// that already includes it.
FakeNetworkClient::FakeNetworkClient()
    : m_settingsPath(FuzzEnvironment::temporaryFolder() + "/client-settings.json")
    , m_defaults(m_settingsPath)
    , m_unchangedRevision(withClientIdentifier(m_defaults).revision())
    , m_manager(m_defaults) {
    // The timings and the stream factory have to be in place before open() connects, or the
    // attempt would not run on them.
    m_server = std::make_unique<ServerCore>(serverSettings(), &m_manager);
    m_server->setup();
    m_server->setTimings(timingsThatNeverRunOut());
    m_server->connection()->setStreamFactory(m_network.factory());
}

FakeNetworkClient::~FakeNetworkClient() {
    // The server goes while the defaults and the manager it was given still exist. Settling comes
    // before the comparison, so that a save still pending then is noticed.
    m_server.reset();
    FuzzEnvironment::settle();
    // Only a registered default was there: whatever was saved came from this client. Mostly nothing was,
    // and every save moves the revision.
    if (m_defaults.revision() == m_unchangedRevision)
        return;
    // With an error code given, a file that cannot be removed raises no exception in the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(m_settingsPath.toStdString(), ignored);
}

void FakeNetworkClient::open() {
    m_server->state = ServerCore::Connecting;
    m_server->connect();
    letIn();
}

void FakeNetworkClient::letIn() {
    if (stream())
        stream()->finishOpen();
    FuzzEnvironment::settle();
    // Asked for again, since the stream may have gone while the opening settled.
    if (stream())
        stream()->finishTls();
    FuzzEnvironment::settle();
}

void FakeNetworkClient::arrive(const QByteArray& bytes) {
    if (!stream())
        return;
    stream()->arrive(bytes);
    FuzzEnvironment::settle();
}

void FakeNetworkClient::sendPasscode(const QString& passcode) {
    m_server->sendPasscode(passcode);
    FuzzEnvironment::settle();
}

// Marks the collectors as due by hand, because the day-long delays keep them from falling due
// during a run.
void FakeNetworkClient::fetchDueCollectors() {
    for (const auto& [type, collector] : m_server->statCollectors())
        collector->needsUpdate = true;
    m_server->connection()->fetch();
    FuzzEnvironment::settle();
}

void FakeNetworkClient::fetchHistory() {
    for (const auto& [type, collector] : m_server->statCollectors()) {
        // Nothing here clears the selection again, so later steps run with these collectors still
        // selected.
        collector->selected = true;
        collector->needsUpdate = true;
    }
    m_server->connection()->fetchHistory();
    FuzzEnvironment::settle();
}

// Calls the timeout directly instead of waiting out a day, and only while a phase is being timed,
// as a real timer would.
void FakeNetworkClient::runOutPhase() {
    if (m_server->phaseTimerActive())
        m_server->timeout();
    FuzzEnvironment::settle();
}

void FakeNetworkClient::end() {
    if (stream())
        stream()->end();
    FuzzEnvironment::settle();
}

void FakeNetworkClient::fail() {
    if (stream())
        stream()->fail(StreamError{StreamError::Domain::Posix, ECONNRESET, {}});
    FuzzEnvironment::settle();
}

void FakeNetworkClient::refuseTls() {
    if (!stream())
        return;
    // Takes the same path as fail(); only the domain and code tell the client that TLS was the
    // cause.
    stream()->fail(StreamError{StreamError::Domain::Ssl, SocketError::tlsClosedAbortCode, {}});
    FuzzEnvironment::settle();
}

void FakeNetworkClient::perform(const AgentScript::Step& step) {
    switch (step.action) {
    case AgentScript::Action::Arrive:
        // A script that opens with a marker, such as "\n@@e", yields an empty arrival before its
        // first real step; it is passed over.
        if (!step.bytes.isEmpty())
            arrive(step.bytes);
        break;
    case AgentScript::Action::Passcode:
        // Invalid UTF-8 becomes replacement characters, so whatever bytes the fuzzer makes still
        // give a passcode.
        sendPasscode(QString::fromUtf8(step.bytes));
        break;
    case AgentScript::Action::Fetch:
        fetchDueCollectors();
        break;
    case AgentScript::Action::History:
        fetchHistory();
        break;
    case AgentScript::Action::PhaseRunsOut:
        runOutPhase();
        break;
    case AgentScript::Action::End:
        end();
        break;
    case AgentScript::Action::Fail:
        fail();
        break;
    case AgentScript::Action::RefuseTls:
        refuseTls();
        break;
    }
}
