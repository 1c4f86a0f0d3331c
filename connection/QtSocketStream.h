#pragma once

#include "connection/ScheduledTimer.h"
#include "connection/SocketStream.h"

#include <QAbstractSocket>
#include <QObject>

#include <vector>

class QSslSocket;

// The stream of a real connection: a QSslSocket driven by the Qt event loop, plain until startTls().
// What the peer sends while no read asks for it waits in a bounded buffer, and a write is accepted only
// while little is waiting to go out, so that neither side can pile up memory.
class QtSocketStream : public QObject, public SocketStream {
public:
    // Small, a TLS record's worth: the TLS library keeps its input buffer at a third more than the largest
    // burst handed to it, for as long as the connection lives.
    static constexpr qint64 readBufferLimit = 16 * 1024;
    static constexpr qint64 writeBufferLimit = 64 * 1024;

    static std::unique_ptr<SocketStream> make();
    // How a socket failure reads as a stream error; a failure during the TLS handshake is a TLS abort.
    static StreamError streamErrorFor(QAbstractSocket::SocketError error, bool duringHandshake,
                                      const QString& text);

    QtSocketStream();
    ~QtSocketStream() override;

    void setEventHandler(EventHandler handler) override;
    void openToHost(const QString& host, quint16 port) override;
    void openToAddress(const SocketAddress& address) override;
    bool bindTo(const SocketAddress& address) override;
    bool openOnDescriptor(qintptr descriptor) override;
    bool isOpen() const override;
    Status status() const override;
    bool hasBytesAvailable() const override;
    bool canAcceptBytes() const override;
    qint64 read(char* data, qint64 maxLength) override;
    qint64 write(const char* data, qint64 length) override;
    bool startTls(const TlsSettings& settings) override;
    StreamError error() const override { return m_error; }
    SocketAddress peer() const override;
    SocketAddress local() const override;

private:
    // Marks a call into the socket, during which events wait for the next pass of the event loop.
    class CallScope;

    void deliver(Event event);
    void deliverPending();
    void socketFailed(QAbstractSocket::SocketError error);
    void peerClosed();
    void bytesWritten();
    void encrypted();

    QSslSocket* m_socket;
    EventHandler m_handler;
    // Events that came up during a call, each once, in order, for the next pass.
    std::vector<Event> m_pending;
    ScheduledTimer m_deliverPending;
    StreamError m_error;
    int m_callDepth = 0;
    int m_deliveryDepth = 0;
    bool m_handshaking = false;
    bool m_peerClosed = false;
    bool m_endDelivered = false;
};
