#pragma once

#include "connection/ScheduledTimer.h"
#include "connection/SocketStream.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class QHostInfo;
class SocketWatch;
typedef struct ssl_st SSL;

// The stream of a real connection: a non-blocking socket watched by the event loop, with TLS through OpenSSL
// once startTls() is called. Bytes go straight between the socket and the caller's buffers: a write is
// accepted as far as the kernel takes it, and a read takes what has arrived. Only what the peer sends while
// no read asks for it is held here, in a bounded buffer, so that its end is seen without a read.
class OpenSslSocketStream : public QObject, public SocketStream {
public:
    static constexpr qint64 heldBytesLimit = 16 * 1024;

    static std::unique_ptr<SocketStream> make();

    OpenSslSocketStream();
    ~OpenSslSocketStream() override;

    void setEventHandler(EventHandler handler) override;
    void openToHost(const QString& host, quint16 port) override;
    void openToAddress(const SocketAddress& address) override;
    bool bindTo(const SocketAddress& address) override;
    bool openOnDescriptor(qintptr descriptor) override;
    bool isOpen() const override { return m_state == State::Open; }
    Status status() const override;
    bool hasBytesAvailable() const override;
    bool canAcceptBytes() const override;
    qint64 read(char* data, qint64 maxLength) override;
    qint64 write(const char* data, qint64 length) override;
    bool startTls(const TlsSettings& settings) override;
    StreamError error() const override { return m_error; }
    SocketAddress peer() const override { return m_peer; }
    SocketAddress local() const override { return m_local; }

private:
    enum class State { NotOpen, LookingUp, Connecting, Open };
    // Marks a call into the stream, during which events wait for the next pass of the event loop.
    class CallScope;
    struct SslFree {
        void operator()(SSL* ssl) const;
    };

    void hostLookedUp(const QHostInfo& info);
    void connectToNextAddress();
    void connectFinished();
    void opened();
    void readable();
    void writable();
    void continueHandshake();
    // Reads from the socket or through TLS: the count, 0 when nothing is there now (or at the end), -1 on
    // failure with m_error set.
    qint64 receive(char* data, qint64 maxLength);
    // Nothing more will come: reading stops.
    void peerGone();
    void holdIncoming();
    void endIfDrained();
    // Stops watching the socket: the owner ends the stream on the error.
    void setFailed(const StreamError& error);
    void fail(const StreamError& error);
    void closeDescriptor();
    void setWriteWatched(bool watched);
    // Made with the descriptor's first watch.
    SocketWatch& watch();

    void deliver(Event event);
    void deliverPending();

    EventHandler m_handler;
    State m_state = State::NotOpen;
    int m_descriptor = -1;
    std::unique_ptr<SocketWatch> m_watch;
    std::unique_ptr<SSL, SslFree> m_ssl;
    QString m_hostName;
    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    int m_lookupId = -1;
    int m_lastConnectErrno = 0;
    bool m_bound = false;
    SocketAddress m_peer;
    SocketAddress m_local;
    // Read from the socket while no read asked, handed out before anything newer.
    QByteArray m_held;
    // A read may find bytes: set by the socket's readiness, cleared when a read finds nothing.
    bool m_readable = false;
    bool m_writeBlocked = false;
    bool m_readWantsWrite = false;
    bool m_writeWantsRead = false;
    bool m_handshaking = false;
    bool m_peerClosed = false;
    bool m_endDelivered = false;
    StreamError m_error;
    // Events that came up during a call, each once, in order, for the next pass.
    std::vector<Event> m_pending;
    ScheduledTimer m_deliverPending;
    int m_callDepth = 0;
};
