/*
 * Runs the client side of a session with an agent over XML messages. connect() opens a fresh
 * socket, and the hello starts a queue that sends one request at a time and stays on it until its
 * reply has been handled. Replies are parsed in slices spread over turns of the event loop: root
 * headers move connectionStatus along, other elements go to the ingestion. When the parse ends, a
 * step runs in stages, which tell the server what the new status means, finish the collectors and
 * send the next request. Code that calls out may find another attempt under way afterwards, which
 * m_attempt reveals.
 */
#include "connection/RemoteConnection.h"

#include "collectors/Device.h"
#include "connection/DeviceLog.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "connection/SettingsValue.h"
#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"
#include "platform/XmlElement.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <cfloat>
#include <cmath>

Q_LOGGING_CATEGORY(lcConnection, "orvix.connection")

namespace {

// Ends the reply to each request; a body announced by a header is read by its length instead.
const QByteArray replyTerminator = "</ovk>";
constexpr qint64 readTag = 1;

// A number from the network as a float, without the undefined conversion of values out of its range.
float toFloat(double value) {
    return std::isnan(value) ? 0.0f : float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

// "protocol" of the server details: at most 3, whole.
qint64 detailsProtocolVersion(double value) {
    if (std::isnan(value))
        return 0;
    // 7 becomes 3 and 2.7 becomes 2; the lower bound only keeps the conversion to an integer
    // within range.
    return qint64(std::clamp(value, -1e9, 3.0));
}

XmlElement request(const char* type) {
    XmlElement element("ovk");
    element.addAttribute("type", type);
    return element;
}

} // namespace

// The ingestion gets its collectors through collectorForReply(), which also notes each one a reply
// names; the stages after the parse work from that list.
RemoteConnection::RemoteConnection(ServerCore* server)
    : m_server(server)
    , m_checkTimer([this] { checkCollectors(); })
    , m_firstFetchTimer([this] { fetch(); })
    , m_ingestion([this](std::string_view statType) { return collectorForReply(statType); })
    , m_nextSlice([this] { continueReply(); }) {}

// The socket is destroyed after this body, as a member; without the delegate it cannot call into
// the half-destroyed connection.
RemoteConnection::~RemoteConnection() {
    if (m_socket)
        m_socket->setDelegate(nullptr);
}

// The texts are indexed by connectionStatus, 0 to 10, so their order must follow it. Status 11,
// set for a header without a type, reads as the unknown state.
QString RemoteConnection::statusDescription(qint64 status) {
    static const char* const texts[] = {"Not connected",
                                        "Connecting",
                                        "Waiting for welcome",
                                        "Waiting for authorzation",
                                        "Waiting for authorization response",
                                        "Authorization rejected",
                                        "Authorization complete",
                                        "Waiting for first data",
                                        "Reading first data",
                                        "Got first data",
                                        "Connected"};
    return status >= 0 && status < qint64(std::size(texts)) ? QString(texts[status]) : "Unknown state";
}

// Connecting

bool RemoteConnection::connect() {
    abandonReply();
    m_checkTimer.stop();
    m_server->connectionStatus = 1;
    m_queueRunning = false;
    m_queue.clear();
    m_welcomed = false;
    m_ignoredHeaderLogged = false;
    // The old socket is silenced before it is replaced, so its closing is not reported as the end
    // of the new attempt.
    if (m_socket)
        m_socket->setDelegate(nullptr);
    m_socket = std::make_unique<AsyncSocket>(this, 0, m_streamFactory);
    // From here on, work that remembered the earlier number finds itself outdated in isCurrent()
    // and reportDisconnection().
    ++m_attempt;

    const double timeout = ConnectionTimings::seconds(m_server->timings().tcpConnect);
    bool started = false;
    if (m_server->type() != ServerCore::Bonjour) {
        VNKDeviceLog(QString("Server '%1' Connecting to address: %2, port: %3")
                         .arg(m_server->name(), address)
                         .arg(port));
        started = m_socket->connectToHost(address, quint16(port & 0xFFFF), timeout);
    } else {
        if (!service || service->addresses.isEmpty()) {
            // Called directly, as if the socket had failed, so that the server hears of this in
            // the same way as of a lost connection.
            onSocketWillDisconnectWithError(m_socket.get(), SocketError{"", 0, "No addresses available"});
            return false;
        }
        const QByteArray& first = service->addresses.first();
        const std::optional<SocketAddress> resolved = SocketAddress::fromData(first);
        VNKDeviceLog(QString("Server '%1' Connecting to bonjour address: %2, port: %3")
                         .arg(m_server->name(), resolved ? resolved->numericHost() : QString())
                         .arg(service->port));
        started = m_socket->connectToAddress(first, timeout);
    }
    if (!started)
        onSocketWillDisconnectWithError(m_socket.get(), SocketError{"", 0, "Unable to connect to host"});
    return started;
}

// Ends the connection silently: the delegate is removed first, and connectionStatus is left alone.
// A caller that wants the server told does so itself, as failWithProtocolError() does.
void RemoteConnection::disconnect() {
    abandonReply();
    stopTimers();
    m_checkTimer.stop();
    if (m_socket) {
        m_socket->setDelegate(nullptr);
        m_socket->disconnect();
    }
}

void RemoteConnection::teardown() {
    disconnect();
    m_socket.reset();
    address.clear();
}

bool RemoteConnection::isConnected() const {
    return m_socket && m_socket->isConnected();
}

// Number and connection are both tested: a reconnect made by a callback may be connected again but
// under another number, while a plain disconnect keeps the number.
bool RemoteConnection::isCurrent(quint64 attempt) const {
    return attempt == m_attempt && isConnected() && m_server;
}

void RemoteConnection::onSocketDidConnectToHost(AsyncSocket*, const QString&, quint16) {
    VNKDeviceLog(QString("Server '%1' Connected").arg(m_server->name()));
    m_server->connectedToHost();
    m_server->connectionStatus = 2;
    if (!m_server->sslBypass())
        secure();
    else
        m_server->waitingForWelcome();
    // "secure" is "1" also when TLS is bypassed.
    XmlElement hello = request("100");
    hello.addAttribute("compression", "1");
    hello.addAttribute("secure", "1");
    hello.addAttribute("protocol", QString::number(3));
    m_queue.push_back(RemoteConnectionQueueItem::queueItemWithBytes(hello.toDocument()));
    runQueue();
}

void RemoteConnection::secure() {
    VNKDeviceLog(QString("Server '%1' starting tls").arg(m_server->name()));
    m_server->startSecureTimeout();
    // One handshake offers every version the agent may speak: a second attempt would offer the same.
    m_socket->startTLS(TlsSettings{});
}

void RemoteConnection::onSocketDidSecure(AsyncSocket*) {
    VNKDeviceLog(QString("Server '%1' secured").arg(m_server->name()));
    m_server->waitingForWelcome();
}

// Disconnecting

void RemoteConnection::onSocketWillDisconnectWithError(AsyncSocket* socket,
                                                       const std::optional<SocketError>& error) {
    abandonReply();
    stopTimers();
    m_checkTimer.stop();
    qCInfo(lcConnection, "%lli", error ? error->code : 0);
    // An error from the socket stands as it is; only a close without one is searched for a cause.
    reportDisconnection(error ? error : endWithoutWelcome(*socket));
}

// An agent that speaks TLS takes a hello in plain text for a broken handshake and closes, at most with a TLS
// alert, and without an error: nothing else would say why an entry without TLS cannot connect to it.
std::optional<SocketError> RemoteConnection::endWithoutWelcome(AsyncSocket& socket) {
    if (!m_server || !m_server->sslBypass() || m_server->connectionStatus != 2 || m_welcomed)
        return std::nullopt;
    const QByteArray answer = socket.unreadData();
    // A TLS record starts with its content type, 20 to 23, and the major version 3.
    const bool tlsRecord =
        answer.size() >= 3 && uchar(answer[0]) >= 20 && uchar(answer[0]) <= 23 && answer[1] == 3;
    // A TLS alert starts with the bytes 21 and 3 and matches; a plain reply starts with '<', which
    // is 60, and does not.
    if (tlsRecord)
        return SocketError{protocolErrorDomain, EndedWithoutWelcome,
                           "The server speaks TLS, but its entry is set to connect without TLS"};
    if (answer.isEmpty())
        return SocketError{protocolErrorDomain, EndedWithoutWelcome,
                           "The server closed the connection at once; it may speak TLS, but its entry is set "
                           "to connect without TLS"};
    return std::nullopt;
}

void RemoteConnection::reportDisconnection(const std::optional<SocketError>& error) {
    if (!m_server)
        return;
    if (error)
        VNKDeviceLog(QString("Server '%1' disconnected with error").arg(m_server->name()));
    // The handler still sees the status at which the connection was lost.
    const quint64 attempt = m_attempt;
    // This handler may call connect(), which sets the status to 1 and raises m_attempt from, say,
    // 4 to 5. Writing 0 afterwards would wipe out the new attempt's status, so it happens only if
    // the number is unchanged.
    m_server->disconnectedWithError(error);
    if (attempt == m_attempt && m_server)
        m_server->connectionStatus = 0;
}

// disconnect() removes the delegate, so the socket reports nothing itself and the server gets this
// error once, from here.
void RemoteConnection::failWithProtocolError(const SocketError& error) {
    disconnect();
    VNKDeviceLogImportant(QString("Server '%1': %2").arg(m_server->name(), error.description));
    reportDisconnection(error);
}

// Queue

void RemoteConnection::enqueue(RemoteConnectionQueueItem item) {
    m_queue.push_back(std::move(item));
    if (!m_queueRunning)
        runQueue();
}

bool RemoteConnection::hasQueuedCollectorFetch() const {
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [](const RemoteConnectionQueueItem& item) { return item.collectorFetch; });
}

void RemoteConnection::runQueue() {
    if (m_queue.empty()) {
        m_queueRunning = false;
        return;
    }
    m_queueRunning = true;
    // The item stays at the front while its reply is awaited and parsed, since the reply handling
    // reads and fills its fields. A collector fetch is built only now, so its content dates from
    // the sending, not the queuing.
    RemoteConnectionQueueItem& item = m_queue.front();
    if (item.collectorFetch)
        item.bytes = fetchData();
    sendData(item.bytes);
    if (m_socket)
        m_socket->readDataToData(replyTerminator, ConnectionTimings::seconds(m_server->timings().read),
                                 readTag);
}

void RemoteConnection::nextInQueue() {
    if (m_queue.empty()) {
        m_queueRunning = false;
        return;
    }
    m_queue.front().clear();
    m_queue.pop_front();
    runQueue();
}

void RemoteConnection::sendData(const QByteArray& data) {
    if (m_socket)
        m_socket->writeData(data, ConnectionTimings::seconds(m_server->timings().write), readTag);
}

void RemoteConnection::sendClientDetails() {
    XmlElement details = request("101");
    details.addAttribute("uuid", m_server->manager()->userDefaults().stringForKey("uuid"));
    details.addAttribute("version", "3.0");
    // Read from the system files once: every attempt of every server sends it.
    static const QString computerName = Device::name();
    details.addAttribute("name", computerName);
    details.addAttribute("platform", "1");
    enqueue(RemoteConnectionQueueItem::queueItemWithBytes(details.toDocument()));
}

void RemoteConnection::sendPasscode(const QString& passcode) {
    // expectsHeader() takes the verdict, 102 or 103, only at status 4, so this comes before the
    // request.
    m_server->connectionStatus = 4;
    XmlElement element = request("102");
    element.addAttribute("code", passcode);
    enqueue(RemoteConnectionQueueItem::queueItemWithBytes(element.toDocument()));
}

// Reply step

void RemoteConnection::onSocketDidReadData(AsyncSocket*, const QByteArray& data, qint64) {
    if (m_queue.empty() || !m_server)
        return;
    // Only filing a reply sets the flags that a reply step clears, so the collectors that the last reply
    // named are the only ones with any set; the others are left alone, for a short reply names few.
    for (const std::weak_ptr<StatCollector>& named : std::exchange(m_lastReplyCollectors, {})) {
        if (const auto collector = named.lock())
            collector->prepareForReply();
    }
    m_replyAttempt = m_attempt;
    // Taken before parsing, because the headers and stages of this reply can change the status it
    // depends on.
    m_replyFirstData = readsFirstData();
    // finished was set when the body was requested, so this data is that body, and typed headers
    // in it are not obeyed.
    m_parsingBody = m_queue.front().finished;
    m_depth = 0;
    XmlEventParser::Handler& handler = *this;
    m_reply.emplace(data, m_queue.front().compressed, replyLimit, m_parser, handler);
    continueReply();
}

void RemoteConnection::continueReply() {
    // One time budget covers the parse and the stages after it; when it runs out, m_nextSlice
    // resumes here on a later turn, so a large reply does not block the event loop.
    const QDeadlineTimer turn(replyTurn);
    if (m_reply && !parseSlice(turn))
        return;
    while (m_stage != StepStage::None || !m_stepWork.empty()) {
        m_working = true;
        // Works queued by a stage go before the next stage, so the follow-up request waits for
        // them.
        if (!m_stepWork.empty()) {
            runStepWork(turn);
        } else {
            m_inStage = true;
            runStage();
            m_inStage = false;
        }
        m_working = false;
        if (m_stage == StepStage::None && m_stepWork.empty())
            return;
        // The server may have let the connection go; what is left of the step then never runs.
        if (!isCurrent(m_replyAttempt)) {
            dropReply();
            return;
        }
        if (turn.hasExpired()) {
            m_nextSlice.start(std::chrono::milliseconds(0));
            return;
        }
    }
}

bool RemoteConnection::parseSlice(const QDeadlineTimer& turn) {
    m_working = true;
    const qsizetype parsedBefore = m_reply->parsed();
    const ReplyParse::Progress progress = m_reply->slice(turn);
    m_working = false;
    FreedMemory::noteFiled(m_reply->parsed() - parsedBefore);
    // A reply whose attempt ended meanwhile adds no more.
    if (!isCurrent(m_replyAttempt)) {
        dropReply();
        return false;
    }
    // After a protocol error the rest of the reply would be ignored: it is not parsed.
    if (progress == ReplyParse::Progress::More && !m_protocolError) {
        m_nextSlice.start(std::chrono::milliseconds(0));
        return false;
    }
    endReply();
    // A broken-off reply is no error by itself: startStep() makes it one only for the first data.
    startStep(progress == ReplyParse::Progress::Whole);
    return true;
}

void RemoteConnection::abandonReply() {
    m_nextSlice.stop();
    // A slice or a stage in progress stops its parse; continueReply drops the reply when it returns.
    if (m_working)
        m_parser.abandon();
    else if (handlingReply())
        dropReply();
}

void RemoteConnection::endReply() {
    m_reply.reset();
    m_ingestion.reset();
}

void RemoteConnection::dropReply() {
    endReply();
    m_stage = StepStage::None;
    m_stepWork.clear();
    m_protocolError.reset();
    // The collectors filed into so far are remembered even now, so that the next reply clears the
    // flags this one set.
    keepReplyCollectors();
}

void RemoteConnection::keepReplyCollectors() {
    m_lastReplyCollectors.assign(m_replyCollectors.begin(), m_replyCollectors.end());
    m_replyCollectors.clear();
}

void RemoteConnection::startStep(bool whole) {
    // Without its first data set the session would have nothing to ask for, and would wait for ever.
    if (m_replyFirstData && !m_protocolError && (!whole || m_server->statCollectors().empty()))
        m_protocolError = SocketError{protocolErrorDomain, UnreadableFirstData,
                                      "The server's first data could not be read"};
    if (m_protocolError) {
        // Moved out first: the report below can start a new attempt, which must not inherit this
        // error.
        const SocketError error = *std::exchange(m_protocolError, std::nullopt);
        keepReplyCollectors();
        failWithProtocolError(error);
        return;
    }
    m_stage = StepStage::Status;
    m_stageCollector = 0;
}

void RemoteConnection::runStage() {
    // Outside Collectors, which repeats until its list is done, a stage names its successor before
    // it calls out. For first data at status 8, Status makes it 9, Connect starts the timers,
    // FirstData makes it 10 and Complete reports the finished update in the same step; an ordinary
    // reply at 10 passes Connect and FirstData without effect.
    switch (m_stage) {
    case StepStage::None:
        break;
    case StepStage::Status:
        m_stage = StepStage::Connect;
        statusStep();
        break;
    case StepStage::Connect:
        m_stage = StepStage::Collectors;
        if (m_server->connectionStatus == 9)
            becomeConnected();
        break;
    case StepStage::Collectors:
        // One collector a stage: the items a reply left out go, and the panels hear of it. Held for the
        // stage: a call to the server may empty its collector map.
        if (m_stageCollector < m_replyCollectors.size()) {
            const std::shared_ptr<StatCollector> collector = m_replyCollectors[m_stageCollector++];
            letGo(collector->finishReply());
        }
        if (m_stageCollector >= m_replyCollectors.size())
            m_stage = StepStage::FirstData;
        break;
    case StepStage::FirstData:
        m_stage = StepStage::Complete;
        if (m_server->connectionStatus == 9) {
            m_server->connectionStatus = 10;
            m_server->gotFirstDataSet();
            m_server->fetchedData();
        }
        break;
    case StepStage::Complete:
        m_stage = StepStage::FollowUp;
        if (m_server->connectionStatus == 10)
            m_server->dataUpdateComplete();
        break;
    case StepStage::FollowUp:
        m_stage = StepStage::None;
        // The next request goes out only after the earlier stages, so its reply does not meet
        // collectors still being finished.
        followUpQueue();
        for (const auto& collector : m_replyCollectors)
            collector->clearUpdatedFlags();
        keepReplyCollectors();
        break;
    }
}

void RemoteConnection::letGo(std::vector<std::shared_ptr<StatCollectorItem>> items) {
    if (items.empty())
        return;
    // Freed a few hundred at a time, as works of the step: thousands of items take a while.
    auto held = std::make_shared<std::vector<std::shared_ptr<StatCollectorItem>>>(std::move(items));
    addStepWork([held](const QDeadlineTimer& turn) {
        constexpr size_t kPieceItems = 256;
        // At least one piece goes each turn, even with the time used up, so the work gets on: 600
        // items shrink to 344, 88 and 0.
        do
            held->resize(held->size() - std::min(held->size(), kPieceItems));
        while (!held->empty() && !turn.hasExpired());
        return held->empty();
    });
}

// Inside a stage the work is queued and gets its share of each turn. Elsewhere it runs to its end
// at once, under a deadline that never expires; it must return true at some point, or the loop
// would not end.
void RemoteConnection::addStepWork(StepWork work) {
    if (m_inStage) {
        m_stepWork.push_back(std::move(work));
        return;
    }
    const QDeadlineTimer never(QDeadlineTimer::Forever);
    while (!work(never)) {
    }
}

void RemoteConnection::runStepWork(const QDeadlineTimer& turn) {
    // Held while it runs: the work may end the step, which drops what waits.
    const StepWork work = m_stepWork.front();
    if (work(turn) && !m_stepWork.empty())
        m_stepWork.pop_front();
}

// Up to version 1 the data comes at status 7 in the reply itself; later versions announce a body
// at 7, and the data follows at 8.
bool RemoteConnection::readsFirstData() const {
    const qint64 status = m_server->connectionStatus;
    return status == 8 || (status == 7 && m_server->serverProtocolVersion <= 1);
}

void RemoteConnection::statusStep() {
    ServerCore& server = *m_server;
    // The status was noted during the parse; the passcode prompts and the first fetch that follow
    // from it are made here. A rejected passcode goes back from 5 to 3, from where sendPasscode()
    // can try again. An accepted one moves to 7 before fetch(), since a body announcement is
    // accepted at 7.
    switch (server.connectionStatus) {
    case 3:
        server.requestPasscode(server.passcodeType);
        break;
    case 5:
        server.connectionStatus = 3;
        server.rejectedPasscode();
        break;
    case 6:
        server.connectionStatus = 7;
        server.acceptedPasscode();
        server.waitingForFirstData();
        fetch();
        break;
    case 7:
        if (server.serverProtocolVersion > 1) {
            server.connectionStatus = 8;
            server.readPercentage(0.0);
        } else {
            server.connectionStatus = 9;
        }
        break;
    case 8:
        server.connectionStatus = 9;
        break;
    case 9:
    case 10:
        server.fetchedData();
        break;
    default:
        break;
    }
}

void RemoteConnection::becomeConnected() {
    // The server may drop the connection in this call, hence the test before any timer starts.
    m_server->connected();
    if (!isConnected())
        return;
    // Must precede the first-fetch timer: startTimers() begins with stopTimers(), which would stop
    // that timer again.
    startTimers();
    m_firstFetchTimer.start(m_server->timings().firstFetchDelay);
    // Up to a twentieth of the period late, as Qt's coarse timers: the checks of the servers due within a
    // tick then share one wake-up of the program instead of one each.
    const auto check = m_server->timings().collectorCheck;
    m_checkTimer.startRepeatingOnGrid(check, check / 20);
}

// A request with a body takes two rounds. For a length of 5000 the first round sets finished and
// reads 5000 bytes; when they have been handled, finished moves the queue on. A length of 0 has
// nothing to read and moves on at once.
void RemoteConnection::followUpQueue() {
    if (m_queue.empty())
        return;
    RemoteConnectionQueueItem& item = m_queue.front();
    if (item.responseType == RemoteConnectionQueueItem::Element || item.finished) {
        nextInQueue();
    } else if (item.responseLength != 0) {
        item.finished = true;
        m_socket->readDataToLength(quint64(item.responseLength),
                                   ConnectionTimings::seconds(m_server->timings().read), readTag);
    } else {
        nextInQueue();
    }
}

// Parsing

void RemoteConnection::startElement(std::string_view name, const XmlAttributes& attributes) {
    // Counted even after a protocol error, in step with endElement(), so that 1 stays the root.
    ++m_depth;
    if (m_protocolError)
        return;
    if (name == "ovk") {
        processHeader(attributes);
        return;
    }
    // Passed on at each element, because a header in the same reply may just have set it.
    m_ingestion.setProtocolVersion(m_server->serverProtocolVersion);
    m_ingestion.startElement(name, attributes);
}

void RemoteConnection::endElement(std::string_view name) {
    --m_depth;
    if (!m_protocolError)
        m_ingestion.endElement(name);
}

// A header counts only as the root of a reply, and only when the status waits for its type: obeyed anywhere,
// headers inside a body could send requests by the thousand or put a connected session back to a prompt.
void RemoteConnection::processHeader(const XmlAttributes& attributes) {
    ServerCore& server = *m_server;
    if (m_depth > 1) {
        ignoreHeader(attributes);
        return;
    }
    // Before the session is connected, the missing type leads to status 11, which expectsHeader()
    // and statusStep() have no case for, so no later typed header moves it on.
    if (!attributes.contains("type")) {
        // Connected, nothing would end the silence: no phase timer runs any more.
        if (server.connectionStatus == 10)
            m_protocolError =
                SocketError{protocolErrorDomain, MissingType, "The server sent a reply without a type"};
        else
            server.connectionStatus = 11;
        return;
    }
    const qint64 type = attributes.integer("type");
    if (type == 104)
        return;
    if (m_parsingBody || !expectsHeader(type)) {
        ignoreHeader(attributes);
        return;
    }
    switch (type) {
    case 100:
        // Status 2 covers both the welcome and the server details; this flag tells expectsHeader()
        // which of them is due.
        m_welcomed = true;
        server.serverProtocolVersion = attributes.integer("protocol");
        sendClientDetails();
        break;
    case 101:
        processServerDetails(attributes);
        break;
    case 102:
        server.connectionStatus = 5;
        break;
    case 103:
        server.connectionStatus = 6;
        break;
    case 105:
        processBodyAnnouncement(attributes);
        break;
    default:
        break;
    }
}

// At status 8 a body is on its way, so not even 105 is accepted.
bool RemoteConnection::expectsHeader(qint64 type) const {
    const qint64 status = m_server->connectionStatus;
    switch (type) {
    case 100:
        return status == 2 && !m_welcomed;
    case 101:
        return status == 2 && m_welcomed;
    case 102:
    case 103:
        return status == 4;
    case 105:
        // The answer to a fetch, the first one or a later one.
        return status == 7 || status == 10;
    default:
        return false;
    }
}

// connect() clears the flag, so each attempt logs at most one such header, however many the agent
// sends.
void RemoteConnection::ignoreHeader(const XmlAttributes& attributes) {
    if (std::exchange(m_ignoredHeaderLogged, true))
        return;
    VNKDeviceLog(QString("Server '%1' ignored a header of type '%2' out of place (%3); "
                         "others of this connection go unlogged")
                     .arg(m_server->name(), logExcerpt(attributes.string("type")),
                          statusDescription(m_server->connectionStatus)));
}

void RemoteConnection::processServerDetails(const XmlAttributes& attributes) {
    ServerCore& server = *m_server;
    server.serverProtocolVersion = detailsProtocolVersion(attributes.number("protocol"));
    server.serverUUID = attributes.string("uuid");
    server.serverSoftwareVersion = toFloat(attributes.number("version"));
    server.serverSoftwareBuild = attributes.integer("build");
    server.model = keptDetail(attributes, "model");
    server.serverOSVersion = keptDetail(attributes, "os");
    server.platform = attributes.int32("platform");
    server.setHistorySupport(attributes.boolean("history"));
    // A session that is not a number always differs.
    const double session = attributes.number("session");
    if (session != m_serversession) {
        m_serversession = session;
        serverSessionChanged();
    }
    const qint64 auth = attributes.int32("auth");
    // auth is one above the passcode type: 1 asks for type 0, 2 for type 1. 0 asks for none, and
    // the session goes straight to the accepted status 6.
    if (auth != 0) {
        server.passcodeType = auth - 1;
        server.connectionStatus = 3;
    } else {
        server.connectionStatus = 6;
    }
}

QString RemoteConnection::keptDetail(const XmlAttributes& attributes, std::string_view name) {
    const QString text = attributes.string(name);
    const QString kept = SettingsValue::keptText(text);
    // Unlike the flag for ignored headers, this one is not reset by connect(), so a reconnect does
    // not repeat the message.
    if (kept.size() < text.size() && !std::exchange(m_cutDetailLogged, true))
        VNKDeviceLog(
            QString("Server '%1' sent a '%2' of %3 characters; the first %4 are kept, and other long "
                    "texts of this server are cut unlogged")
                .arg(m_server->name(), QString::fromLatin1(name.data(), qsizetype(name.size())))
                .arg(text.size())
                .arg(kept.size()));
    return kept;
}

void RemoteConnection::processBodyAnnouncement(const XmlAttributes& attributes) {
    if (m_queue.empty())
        return;
    const qint64 length = attributes.int32("length");
    // A length is never trusted with an allocation: past the limit it is a broken or hostile agent.
    if (length < 0 || length > replyLimit) {
        m_protocolError = SocketError{
            protocolErrorDomain, InvalidLength,
            QString("The server announced a reply of %1 bytes").arg(logExcerpt(attributes.string("length")))};
        return;
    }
    RemoteConnectionQueueItem& item = m_queue.front();
    item.responseType = RemoteConnectionQueueItem::Body;
    item.responseLength = length;
    // The mere presence of c counts, whatever its value.
    item.compressed = attributes.contains("c");
}

void RemoteConnection::serverSessionChanged() {
    for (const auto& [type, collector] : m_server->statCollectors())
        collector->clearStorageForType(0);
}

StatCollector* RemoteConnection::statCollectorWithKey(std::string_view statType) {
    return collectorOfType(statType).get();
}

// Each collector is noted once, however many elements name it, so it gets one stage after the
// parse. The list shares ownership, so the collector survives until the step is over even if the
// server drops it.
StatCollector* RemoteConnection::collectorForReply(std::string_view statType) {
    std::shared_ptr<StatCollector> collector = collectorOfType(statType);
    if (collector &&
        std::find(m_replyCollectors.begin(), m_replyCollectors.end(), collector) == m_replyCollectors.end())
        m_replyCollectors.push_back(collector);
    return collector.get();
}

std::shared_ptr<StatCollector> RemoteConnection::collectorOfType(std::string_view statType) {
    if (std::shared_ptr<StatCollector> found = m_server->statCollectorOfType(statType))
        return found;
    const QUtf8StringView type(statType.data(), qsizetype(statType.size()));
    const auto& classes = availableCollectors();
    const auto match = std::find_if(classes.begin(), classes.end(), [&](const CollectorClass& c) {
        return QAnyStringView::equal(c.statType, type);
    });
    if (match == classes.end())
        return nullptr;
    std::shared_ptr<StatCollector> collector = match->create();
    collector->session = 0;
    collector->newSession = false;
    collector->addDelegate(m_server);
    collector->protocolVersion = m_server->serverProtocolVersion;
    // Stored under its type, so the next request for it finds this collector instead of making a
    // second. Delegate and version are set before the server sees it.
    m_server->setStatCollector(match->statType, collector);
    return collector;
}

// Fetch scheduling

const std::vector<CollectorClass>& RemoteConnection::availableCollectors() const {
    // With this empty list, collectorOfType() finds only collectors the server already has.
    static const std::vector<CollectorClass> none;
    return none;
}

void RemoteConnection::startTimers() {
    stopTimers();
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (StatCollector* collector : m_server->statCollectorList()) {
        const double frequency = collector->updateFrequencyForVersion(m_server->serverProtocolVersion);
        if (frequency > 0) {
            // With a frequency of 3 at 100.0 the collector is next due at 103.0, but needsUpdate
            // already marks it.
            collector->nextUpdate = now + frequency;
            collector->needsUpdate = true;
        } else {
            // -1 lies before every current time, so checkCollectors() finds such a collector due
            // at its next check.
            collector->nextUpdate = -1.0;
        }
    }
}

// The check timer is not stopped here: startTimers() also comes through this, and the paths that
// end a connection stop that timer themselves.
void RemoteConnection::stopTimers() {
    m_firstFetchTimer.stop();
    if (m_server)
        m_server->timers().clear();
}

void RemoteConnection::checkCollectors() {
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    bool due = false;
    for (StatCollector* collector : m_server->statCollectorList()) {
        // Due first: it is the cheap test, and most collectors are not due at most checks.
        const bool isDue = now >= collector->nextUpdate || collector->loadingHistory;
        if (!isDue || m_server->isCollectorDisabled(collector))
            continue;
        collector->needsUpdate = true;
        due = true;
    }
    // One fetch serves all the collectors found due in this pass.
    if (due)
        fetch();
}
