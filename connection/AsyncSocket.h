#pragma once

#include "connection/AsyncReadPacket.h"
#include "connection/AsyncSocketDelegate.h"
#include "connection/AsyncSpecialPacket.h"
#include "connection/AsyncWritePacket.h"
#include "connection/PacketTimeout.h"
#include "connection/OpenSslSocketStream.h"
#include "connection/ScheduledTimer.h"
#include "connection/SocketError.h"
#include "connection/SocketListener.h"
#include "connection/SocketStream.h"
#include "connection/TlsSettings.h"

#include <QByteArray>

#include <deque>
#include <memory>
#include <optional>
#include <variant>

// The program's TCP socket. Reads, writes and a TLS start are packets carried out strictly in the order
// they were queued, one read and one write at a time, each with the caller's tag and an optional time-out;
// everything happens on the event loop and every event reaches the delegate. It never blocks.
//
// Time-outs are in seconds, negative for none. A refused request (an empty write, a read of length 0, an
// empty terminator, anything after a disconnect-after call) is dropped without a callback.
class AsyncSocket {
public:
    // The largest read: the maximum of a read to a terminator that names none (or a larger one), and the
    // limit of a read by length; a read that reaches it ends the connection with ReadMaxedOutError.
    static constexpr quint64 readLimit = 64 * 1024 * 1024;
    // The largest piece handed to the stream in one write call.
    static constexpr quint64 writeChunk = 4096;

    explicit AsyncSocket(AsyncSocketDelegate* delegate = nullptr, qint64 userData = 0,
                         SocketStreamFactory streamFactory = OpenSslSocketStream::make);
    // Closes without any callback.
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    AsyncSocketDelegate* delegate() const { return m_delegate; }
    void setDelegate(AsyncSocketDelegate* delegate) { m_delegate = delegate; }
    // True when no read or write is queued or in progress.
    bool canSafelySetDelegate() const;
    qint64 userData() const { return m_userData; }
    void setUserData(qint64 userData) { m_userData = userData; }

    // Both throw AsyncSocketException without a delegate or when not disconnected. False with the error
    // when the attempt could not begin; no callback follows then.
    bool connectToHost(const QString& host, quint16 port, double timeout = -1, SocketError* error = nullptr);
    // The address is a Linux socket address (see SocketAddress).
    bool connectToAddress(const QByteArray& address, double timeout = -1, SocketError* error = nullptr);
    // From the given local address, one of the same family (an empty one: any). An address that cannot be
    // had fails the call with the system's error.
    bool connectToAddress(const QByteArray& address, const QByteArray& interfaceAddress, double timeout = -1,
                          SocketError* error = nullptr);

    // Listening, on every address of both families; port 0 lets the system pick one.
    bool acceptOnPort(quint16 port, SocketError* error = nullptr);
    // Listening on the interface's addresses: every address for none, 127.0.0.1 and ::1 for "localhost" or
    // "loopback", else the first IPv4 and the first IPv6 address that the name resolves to (a name that is
    // no address waits for the resolver: the one call here that may block). Port 0 gives
    // both families the port picked for IPv4. Each connection accepted becomes a socket of its own, with
    // this socket's delegate, handed to onSocketDidAcceptNewSocket. Throws as connecting does.
    bool acceptOnInterface(const QString& interface, quint16 port, SocketError* error = nullptr);

    bool isConnected() const;
    bool isDisconnected() const { return !m_stream && !m_listener4 && !m_listener6; }
    // Of the IPv4 end, else the IPv6 one; a listening socket has no peer.
    QString connectedHost() const;
    quint16 connectedPort() const;
    QString localHost() const;
    quint16 localPort() const;
    QByteArray connectedAddress() const;
    QByteArray localAddress() const;
    // Of one family; null and 0 when the socket has no end of it.
    QString connectedHost4() const;
    QString connectedHost6() const;
    quint16 connectedPort4() const;
    quint16 connectedPort6() const;
    QString localHost4() const;
    QString localHost6() const;
    quint16 localPort4() const;
    quint16 localPort6() const;
    bool isIPv4() const;
    bool isIPv6() const;

    void readDataWithTimeout(double timeout, qint64 tag, quint64 maxLength = 0);
    void readDataToLength(quint64 length, double timeout, qint64 tag);
    // The data delivered ends with the terminator; bytes after it wait for the next read.
    void readDataToData(const QByteArray& terminator, double timeout, qint64 tag, quint64 maxLength = 0);
    // The same into the caller's buffer, after the offset (a null buffer: one of the read's own), which grows
    // only when the read needs the room; refused when the offset lies beyond the buffer's end. The data
    // delivered are the bytes read.
    void readDataWithTimeout(double timeout, const std::shared_ptr<QByteArray>& buffer, quint64 offset,
                             qint64 tag, quint64 maxLength = 0);
    void readDataToLength(quint64 length, double timeout, const std::shared_ptr<QByteArray>& buffer,
                          quint64 offset, qint64 tag);
    void readDataToData(const QByteArray& terminator, double timeout,
                        const std::shared_ptr<QByteArray>& buffer, quint64 offset, qint64 tag,
                        quint64 maxLength = 0);
    void writeData(const QByteArray& data, double timeout, qint64 tag);
    // Starts TLS once every earlier read and write is done; later ones wait for onSocketDidSecure.
    void startTLS(const TlsSettings& settings = {});

    // Closes at once: only onSocketDidDisconnect follows.
    void disconnect();
    void disconnectAfterReading();
    void disconnectAfterWriting();
    void disconnectAfterReadingAndWriting();
    // Inside onSocketWillDisconnectWithError: the bytes of the interrupted read and what the stream still
    // holds. Empty elsewhere.
    QByteArray unreadData();

    // The read or write in progress: its tag, the bytes done and the length it waits for (0 for a read
    // without one); answers the share done, 1 for a read without a length. Zeros and not-a-number when
    // there is none or a TLS start is in progress. Each out-parameter may be null.
    float progressOfReadReturningTag(qint64* tag, quint64* bytesDone, quint64* total) const;
    float progressOfWriteReturningTag(qint64* tag, quint64* bytesDone, quint64* total) const;

    // The socket's ends, queues, packets in progress, stream and closing state, for diagnostics.
    QString description() const;

private:
    enum Flag : quint16 {
        Started = 0x0002,
        StreamOpened = 0x0004,
        StartTlsRead = 0x0010,
        StartTlsWrite = 0x0020,
        ForbidReadsWrites = 0x0040,
        DisconnectAfterReads = 0x0080,
        DisconnectAfterWrites = 0x0100,
        ClosingWithError = 0x0200,
        WriteStreamCanAccept = 0x1000,
        ReadStreamHasBytes = 0x2000,
    };
    using TlsMarker = std::shared_ptr<const AsyncSpecialPacket>;
    using ReadEntry = std::variant<AsyncReadPacket, TlsMarker>;
    using WriteEntry = std::variant<AsyncWritePacket, TlsMarker>;

    bool has(Flag flag) const { return (m_flags & flag) != 0; }
    void set(Flag flag) { m_flags |= flag; }
    void clear(Flag flag) { m_flags &= quint16(~flag); }

    void checkCanConnect() const;
    bool openStream(const std::optional<SocketAddress>& address, const std::optional<SocketAddress>& local,
                    const QString& host, quint16 port, double timeout, SocketError* error);
    std::unique_ptr<SocketListener> listenOn(const QHostAddress& host, quint16 port);
    void acceptConnection(qintptr descriptor);
    void stopListening();
    bool adoptConnection(qintptr descriptor);
    void beginAccepted();
    SocketAddress peerAddress(QAbstractSocket::NetworkLayerProtocol family) const;
    SocketAddress ownAddress(QAbstractSocket::NetworkLayerProtocol family) const;
    void handleStreamEvent(SocketStream::Event event);
    void streamOpened();
    std::optional<SocketError> streamError() const;

    void queueRead(AsyncReadPacket packet, const std::shared_ptr<QByteArray>& buffer = nullptr,
                   quint64 offset = 0);
    void scheduleDequeueRead();
    void scheduleDequeueWrite();
    void scheduleNextWrite();
    void maybeDequeueRead();
    void readWhileCompleting();
    void maybeDequeueWrite();
    bool hasBytesAvailable() const;
    qint64 readIntoBuffer(char* data, quint64 length);
    void doBytesAvailable();
    bool completeCurrentRead();
    void endCurrentRead();
    void writeBeforePass();
    // Writes what the stream takes of the packet, adding to written; false when the stream failed.
    bool sendAvailableBytes(AsyncWritePacket& packet, quint64& written);
    void doSendBytes();
    void endCurrentWrite();
    AsyncReadPacket* currentReadPacket();
    AsyncWritePacket* currentWritePacket();
    const AsyncReadPacket* readInProgress() const;
    const AsyncWritePacket* writeInProgress() const;

    void maybeStartTls();
    void maybeCompleteTls();

    using TimeoutQuestion = double (AsyncSocketDelegate::*)(AsyncSocket*, qint64, double, quint64);
    // A read or write time-out ends the connection unless the delegate adds time.
    template <typename Packet>
    void timedOut(Packet* (AsyncSocket::*current)(), PacketTimeout& timeout, TimeoutQuestion question,
                  SocketError::AsyncSocketError error);
    void maybeScheduleDisconnect();
    void emptyQueues();
    void closeWithError(const std::optional<SocketError>& error);
    void close();

    // Calls the delegate, if any; false when the call destroyed this socket.
    template <typename Call> bool notify(Call&& call);

    AsyncSocketDelegate* m_delegate;
    qint64 m_userData;
    SocketStreamFactory m_streamFactory;
    std::unique_ptr<SocketStream> m_stream;
    std::unique_ptr<SocketListener> m_listener4;
    std::unique_ptr<SocketListener> m_listener6;
    quint16 m_flags = 0;

    std::deque<ReadEntry> m_readQueue;
    std::optional<ReadEntry> m_currentRead;
    quint64 m_readSerial = 0;
    QByteArray m_preBuffer;
    std::deque<WriteEntry> m_writeQueue;
    std::optional<WriteEntry> m_currentWrite;
    quint64 m_writeSerial = 0;
    // Set while a write started in its caller's pass waits for its first pass: the bytes written then.
    std::optional<quint64> m_writtenBeforePass;

    ScheduledTimer m_connectTimer;
    PacketTimeout m_readTimeout;
    PacketTimeout m_writeTimeout;
    ScheduledTimer m_readDequeue;
    ScheduledTimer m_writeDequeue;
    ScheduledTimer m_deferredDisconnect;
    // Inside the reads of this pass: a read queued now starts when the callback returns, without a deferral.
    bool m_readingInPass = false;

    // Expires with the socket, so that work after a callback can tell whether the socket is still there.
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
};
