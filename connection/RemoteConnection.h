#pragma once

#include "collectors/CollectorRegistry.h"
#include "collectors/StatIngestion.h"
#include "connection/AsyncSocket.h"
#include "connection/BonjourService.h"
#include "connection/RemoteConnectionQueueItem.h"
#include "connection/ReplyParse.h"
#include "connection/ScheduledTimer.h"
#include "connection/StepWork.h"
#include "platform/XmlEventParser.h"

#include <QDeadlineTimer>
#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class ServerCore;

// The client side of the agent's XML protocol over one socket: connecting (by host name or by a resolved
// Bonjour service), TLS, the request queue with one request in flight, the framing of replies, the
// headers and the connection status they move, the filing of statistics into the server's collectors and
// the due times of those collectors. Reports everything to its server.
class RemoteConnection : public QObject, public AsyncSocketDelegate, private XmlEventParser::Handler {
public:
    // The longest body that a header may announce, and the most that a compressed body may inflate to.
    static constexpr qint64 replyLimit = qint64(AsyncSocket::readLimit);
    static constexpr const char* protocolErrorDomain = "OrvixProtocolErrorDomain";
    enum ProtocolError : qint64 {
        InvalidLength = 1,
        MissingType = 2,
        UnreadableFirstData = 3,
        EndedWithoutWelcome = 4
    };

    explicit RemoteConnection(ServerCore* server);
    ~RemoteConnection() override;

    ServerCore* server() const { return m_server; }
    void setServer(ServerCore* server) { m_server = server; }
    // Where new sockets get their streams; the network by default.
    void setStreamFactory(SocketStreamFactory factory) { m_streamFactory = std::move(factory); }

    // Starts a fresh attempt with a fresh socket and an empty queue; false when it failed at once (the
    // failure has then been reported as a disconnection).
    bool connect();
    // Closes without a disconnection report; the socket stays until the next attempt.
    void disconnect();
    // As disconnect, then drops the socket and forgets the address.
    void teardown();
    bool isConnected() const;

    void sendPasscode(const QString& passcode);

    // Fetch scheduling.
    void startTimers();
    void stopTimers();
    void checkCollectors();
    virtual void fetch() {}
    virtual void fetchHistory() {}
    virtual QByteArray fetchData() { return {}; }
    virtual const std::vector<CollectorClass>& availableCollectors() const;

    // The server's collector of a statistic type, made when an available class has that type.
    StatCollector* statCollectorWithKey(std::string_view statType);

    static QString statusDescription(qint64 status);

    QString address;
    qint64 port = 0;
    std::optional<BonjourService> service;

    const std::deque<RemoteConnectionQueueItem>& queue() const { return m_queue; }
    bool queueRunning() const { return m_queueRunning; }
    double serverSession() const { return m_serversession; }
    // The agent's welcome came in this attempt.
    bool welcomed() const { return m_welcomed; }
    AsyncSocket* socket() const { return m_socket.get(); }
    // A large reply is parsed, and its step run, over several passes of the event loop.
    bool handlingReply() const {
        return m_reply.has_value() || m_stage != StepStage::None || !m_stepWork.empty();
    }
    // How long a pass of the event loop works on a reply before the loop runs again; the clock is read
    // between pieces of work, so a pass may run over by one.
    static constexpr std::chrono::milliseconds replyTurn{8};

    // Work that the server hands over from a hook that a stage of a reply's step calls, when it may take
    // longer than a turn. The works run in the order handed over, after the stage and before the next one;
    // a step that ends early drops those that wait. Work handed over outside a stage runs at once, to its
    // end.
    void addStepWork(StepWork work);
    bool timersActive() const { return m_checkTimer.isActive() || m_firstFetchTimer.isActive(); }

protected:
    // Appends a request and sends it when nothing is in flight.
    void enqueue(RemoteConnectionQueueItem item);
    bool hasQueuedCollectorFetch() const;

    void onSocketDidConnectToHost(AsyncSocket* socket, const QString& host, quint16 port) override;
    void onSocketDidSecure(AsyncSocket* socket) override;
    void onSocketWillDisconnectWithError(AsyncSocket* socket,
                                         const std::optional<SocketError>& error) override;
    void onSocketDidReadData(AsyncSocket* socket, const QByteArray& data, qint64 tag) override;

    ServerCore* m_server;
    std::deque<RemoteConnectionQueueItem> m_queue;

private:
    void secure();
    void runQueue();
    void nextInQueue();
    void sendData(const QByteArray& data);
    void readReply();
    void sendClientDetails();
    void reportDisconnection(const std::optional<SocketError>& error);
    std::optional<SocketError> endWithoutWelcome(AsyncSocket& socket);
    void failWithProtocolError(const SocketError& error);
    // True while the attempt that began a step is still the live one.
    bool isCurrent(quint64 attempt) const;

    // Reply step. A reply is parsed, and then its step run a stage at a time, on as many passes of the event
    // loop as it takes to keep each pass within its turn.
    void continueReply();
    // Parses for the turn; true when the parse is over and the step can run.
    bool parseSlice(const QDeadlineTimer& turn);
    // Drops the reply being handled, if any; one in the middle of a slice or a stage stops when it returns.
    void abandonReply();
    void endReply();
    // Ends the reply without what is left of its step; what it filed stays.
    void dropReply();
    // The collectors that the reply named, for the next reply to prepare.
    void keepReplyCollectors();
    // The checks that come before the step's stages: a reply that fails them ends the connection.
    void startStep(bool whole);
    void runStage();
    // Runs the first work that waits, for the turn.
    void runStepWork(const QDeadlineTimer& turn);
    // Lets go of the items that a collector removed, a piece at a time.
    void letGo(std::vector<std::shared_ptr<StatCollectorItem>> items);
    // The read in hand carries the first data set: the body of the first fetch, or its whole reply from an
    // agent of protocol 1.
    bool readsFirstData() const;
    void statusStep();
    void becomeConnected();
    void followUpQueue();
    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void endElement(std::string_view name) override;
    void processHeader(const XmlAttributes& attributes);
    // Whether the status waits for a reply header of this type.
    bool expectsHeader(qint64 type) const;
    void ignoreHeader(const XmlAttributes& attributes);
    void processServerDetails(const XmlAttributes& attributes);
    // A text of the details, cut to what the settings keep; the first cut of the server is logged.
    QString keptDetail(const XmlAttributes& attributes, std::string_view name);
    void processBodyAnnouncement(const XmlAttributes& attributes);
    void serverSessionChanged();
    // The collector of a statistic type for the reply being filed, noted among the reply's collectors.
    StatCollector* collectorForReply(std::string_view statType);
    std::shared_ptr<StatCollector> collectorOfType(std::string_view statType);

    SocketStreamFactory m_streamFactory = OpenSslSocketStream::make;
    std::unique_ptr<AsyncSocket> m_socket;
    quint64 m_attempt = 0;
    ScheduledTimer m_checkTimer;
    ScheduledTimer m_firstFetchTimer;
    bool m_queueRunning = false;
    double m_serversession = -1.0;
    // Per attempt: the welcome came; a header out of place was logged.
    bool m_welcomed = false;
    bool m_ignoredHeaderLogged = false;
    // A text of the details was cut, in any attempt.
    bool m_cutDetailLogged = false;
    // Where the parse is: the depth of the element in hand (the root is 1), and whether the read is a body.
    int m_depth = 0;
    bool m_parsingBody = false;
    XmlEventParser m_parser;
    StatIngestion m_ingestion;
    // The stages of a reply's step, in order: the status step, becoming connected, each collector's
    // bookkeeping, the first data set's news, the server's updates, the queue's follow-up.
    enum class StepStage { None, Status, Connect, Collectors, FirstData, Complete, FollowUp };

    // The reply being parsed, the attempt it belongs to, whether it carries the first data set, the stage
    // of its step and the collector the stage is at, and whether a slice, a stage or a work of it is running.
    std::optional<ReplyParse> m_reply;
    quint64 m_replyAttempt = 0;
    bool m_replyFirstData = false;
    StepStage m_stage = StepStage::None;
    size_t m_stageCollector = 0;
    bool m_working = false;
    // A stage is running; the work it handed over, waiting.
    bool m_inStage = false;
    std::deque<StepWork> m_stepWork;
    ScheduledTimer m_nextSlice;
    // The collectors that the reply being filed names, and those that the last one named.
    std::vector<std::shared_ptr<StatCollector>> m_replyCollectors;
    std::vector<std::weak_ptr<StatCollector>> m_lastReplyCollectors;
    std::optional<SocketError> m_protocolError;
};
