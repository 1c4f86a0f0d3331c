#pragma once

#include "collectors/CollectorRegistry.h"
#include "collectors/StatIngestion.h"
#include "connection/AsyncSocket.h"
#include "connection/BonjourService.h"
#include "connection/RemoteConnectionQueueItem.h"
#include "connection/ReplyParse.h"
#include "connection/ScheduledTimer.h"
#include "platform/XmlEventParser.h"

#include <QObject>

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
    // A large reply is parsed over several passes of the event loop.
    bool parsingReply() const { return m_reply.has_value(); }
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

    // Reply step. A reply is parsed a slice per pass of the event loop; its step runs after the last.
    void continueReply();
    // Drops the reply being parsed, if any; one in the middle of a slice stops when the slice returns.
    void abandonReply();
    void endReply();
    // Ends the reply without its step; what it filed stays.
    void dropReply();
    // The collectors that the reply named, for the next reply to prepare.
    void keepReplyCollectors();
    void replyStep(bool whole);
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
    // Where the parse is: the depth of the element in hand (the root is 1), and whether the read is a body.
    int m_depth = 0;
    bool m_parsingBody = false;
    XmlEventParser m_parser;
    StatIngestion m_ingestion;
    // The reply being parsed, the attempt it belongs to, whether it carries the first data set, and
    // whether a slice of it is running.
    std::optional<ReplyParse> m_reply;
    quint64 m_replyAttempt = 0;
    bool m_replyFirstData = false;
    bool m_slicing = false;
    ScheduledTimer m_nextSlice;
    // The collectors that the reply being filed names, and those that the last one named.
    std::vector<std::shared_ptr<StatCollector>> m_replyCollectors;
    std::vector<std::weak_ptr<StatCollector>> m_lastReplyCollectors;
    std::optional<SocketError> m_protocolError;
};
