/*
 * Drives a QSslSocket and turns its signals into stream events for a single handler. While one of
 * the stream's own calls is inside the socket, deliver() queues events instead of calling the
 * handler, and a zero-length timer hands them out later; otherwise the handler runs straight from
 * the signal and may destroy the stream. m_handshaking holds back reading and writing between
 * startTls() and encrypted(), and makes a close by the peer an error. After a plain close, the end
 * is announced only once the bytes already received have been read.
 */
#include "connection/QtSocketStream.h"

#include "connection/SocketError.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <unistd.h>

// The handler cannot run inside a scope, so it cannot delete the stream before the destructor here
// writes to it.
class QtSocketStream::CallScope {
public:
    explicit CallScope(QtSocketStream* stream) : m_stream(stream) { ++m_stream->m_callDepth; }
    ~CallScope() { --m_stream->m_callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    QtSocketStream* m_stream;
};

std::unique_ptr<SocketStream> QtSocketStream::make() {
    return std::make_unique<QtSocketStream>();
}

// Outside a handshake a close by the remote host maps to domain None, which status() does not take
// for an error. Qt errors without a case of their own keep their Qt number under Unlisted.
StreamError QtSocketStream::streamErrorFor(QAbstractSocket::SocketError error, bool duringHandshake,
                                           const QString& text) {
    using E = QAbstractSocket::SocketError;
    using D = StreamError::Domain;
    if (duringHandshake && (error == E::RemoteHostClosedError || error == E::SslHandshakeFailedError))
        return {D::Ssl, SocketError::tlsClosedAbortCode, text};
    switch (error) {
    case E::ConnectionRefusedError:
        return {D::Posix, ECONNREFUSED, text};
    case E::RemoteHostClosedError:
        return {D::None, 0, {}};
    case E::HostNotFoundError:
        return {D::NetDb, EAI_NONAME, text};
    case E::SocketAccessError:
        return {D::Posix, EACCES, text};
    case E::SocketResourceError:
        return {D::Posix, ENOBUFS, text};
    case E::SocketTimeoutError:
        return {D::Posix, ETIMEDOUT, text};
    case E::NetworkError:
        return {D::Posix, ENETUNREACH, text};
    case E::AddressInUseError:
        return {D::Posix, EADDRINUSE, text};
    case E::SocketAddressNotAvailableError:
        return {D::Posix, EADDRNOTAVAIL, text};
    case E::UnsupportedSocketOperationError:
        return {D::Posix, EAFNOSUPPORT, text};
    case E::SslHandshakeFailedError:
        return {D::Ssl, SocketError::tlsClosedAbortCode, text};
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
        return {D::Ssl, -9810, text}; // an internal TLS failure
    default:
        return {D::Unlisted, qint64(error), text};
    }
}

QtSocketStream::QtSocketStream() : m_socket(new QSslSocket), m_deliverPending([this] { deliverPending(); }) {
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(readBufferLimit);
    connect(m_socket, &QSslSocket::connected, this, [this] { deliver(Event::Opened); });
    connect(m_socket, &QSslSocket::readyRead, this, [this] {
        if (!m_handshaking)
            deliver(Event::HasBytesAvailable);
    });
    connect(m_socket, &QSslSocket::bytesWritten, this, &QtSocketStream::bytesWritten);
    connect(m_socket, &QSslSocket::encrypted, this, &QtSocketStream::encrypted);
    connect(m_socket, &QSslSocket::errorOccurred, this, &QtSocketStream::socketFailed);
    connect(m_socket, &QSslSocket::disconnected, this, &QtSocketStream::peerClosed);
}

QtSocketStream::~QtSocketStream() {
    // abort() can emit disconnected; with the signals cut first, it cannot call into an object
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    // Inside one of the socket's own signals it must outlive the emission.
    if (m_deliveryDepth > 0)
        m_socket->deleteLater();
    else
        delete m_socket;
}

void QtSocketStream::setEventHandler(EventHandler handler) {
    m_handler = std::move(handler);
}

void QtSocketStream::openToHost(const QString& host, quint16 port) {
    const CallScope scope(this);
    m_socket->connectToHost(host, port);
}

void QtSocketStream::openToAddress(const SocketAddress& address) {
    const CallScope scope(this);
    m_socket->connectToHost(address.host, address.port);
}

bool QtSocketStream::bindTo(const SocketAddress& address) {
    const CallScope scope(this);
    if (m_socket->bind(address.host, address.port))
        return true;
    m_error = streamErrorFor(m_socket->error(), false, m_socket->errorString());
    return false;
}

// The descriptor is taken over in either case: on success the socket owns it, on failure it is
// closed here and the caller must not use it again.
bool QtSocketStream::openOnDescriptor(qintptr descriptor) {
    const CallScope scope(this);
    if (!m_socket->setSocketDescriptor(descriptor)) {
        m_error = streamErrorFor(m_socket->error(), false, m_socket->errorString());
        ::close(int(descriptor));
        return false;
    }
    // Already connected: no signal says so, the open is told on the next pass like any other.
    deliver(Event::Opened);
    return true;
}

bool QtSocketStream::isOpen() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

SocketStream::Status QtSocketStream::status() const {
    if (m_error.domain != StreamError::Domain::None)
        return Status::Error;
    // m_endDelivered is set when the end is queued, so AtEnd can be seen before the handler hears
    // of it.
    if (m_endDelivered)
        return Status::AtEnd;
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return Status::Opening;
    case QAbstractSocket::ConnectedState:
        return Status::Open;
    case QAbstractSocket::ClosingState:
        return Status::Closed;
    default:
        return Status::NotOpen;
    }
}

bool QtSocketStream::hasBytesAvailable() const {
    return !m_handshaking && m_socket->bytesAvailable() > 0;
}

// The limit looks at what already waits, not at the next write: 65535 bytes give true, 65536
// false. write() does not test it, so callers ask first.
bool QtSocketStream::canAcceptBytes() const {
    return isOpen() && !m_handshaking && m_socket->bytesToWrite() < writeBufferLimit;
}

qint64 QtSocketStream::read(char* data, qint64 maxLength) {
    const CallScope scope(this);
    const qint64 count = m_socket->read(data, maxLength);
    // The read that empties the buffer after a close announces the end; the scope defers it, so
    // the caller handles these last bytes first.
    if (m_peerClosed && !m_endDelivered && m_socket->bytesAvailable() == 0) {
        m_endDelivered = true;
        deliver(Event::EndEncountered);
    }
    return count;
}

qint64 QtSocketStream::write(const char* data, qint64 length) {
    const CallScope scope(this);
    const qint64 written = m_socket->write(data, length);
    // Out to the kernel now, rather than from a posted event and a later pass that finds the socket writable.
    if (written > 0)
        m_socket->flush();
    return written;
}

bool QtSocketStream::startTls(const TlsSettings& settings) {
    const CallScope scope(this);
    if (!QSslSocket::supportsSsl() || !isOpen())
        return false;
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setProtocol(QSsl::AnyProtocol);
    configuration.setPeerVerifyMode(settings.validatesCertificateChain ? QSslSocket::VerifyPeer
                                                                       : QSslSocket::VerifyNone);
    m_socket->setSslConfiguration(configuration);
    // Set before the handshake starts, so that a failure signalled during startClientEncryption()
    // already counts as a TLS abort.
    m_handshaking = true;
    m_socket->startClientEncryption();
    return m_socket->mode() == QSslSocket::SslClientMode;
}

SocketAddress QtSocketStream::peer() const {
    return {m_socket->peerAddress(), m_socket->peerPort()};
}

SocketAddress QtSocketStream::local() const {
    return {m_socket->localAddress(), m_socket->localPort()};
}

void QtSocketStream::deliver(Event event) {
    if (!m_handler)
        return;
    if (m_callDepth > 0) {
        // An event already waiting is not added again: three readyRead signals in one call make
        // one HasBytesAvailable.
        if (std::find(m_pending.begin(), m_pending.end(), event) == m_pending.end())
            m_pending.push_back(event);
        if (!m_deliverPending.isActive())
            m_deliverPending.start(ScheduledTimer::Clock::duration::zero());
        return;
    }
    // The handler may delete the stream, so members are touched afterwards only if it still
    // exists. The depth tells the destructor that a socket signal may be on the stack.
    const QPointer<QtSocketStream> self(this);
    ++m_deliveryDepth;
    m_handler(event);
    if (self)
        --m_deliveryDepth;
}

void QtSocketStream::deliverPending() {
    const QPointer<QtSocketStream> self(this);
    // The list is taken out first: events queued by a handler during the loop go to a fresh list
    // and a later pass.
    for (const Event event : std::exchange(m_pending, {})) {
        deliver(event);
        if (!self)
            return;
    }
}

// This and peerClosed() pass a close to each other, and m_handshaking decides where it ends: here
// as an error, there as an ordinary end.
void QtSocketStream::socketFailed(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError && !m_handshaking) {
        peerClosed();
        return;
    }
    m_error = streamErrorFor(error, m_handshaking, m_socket->errorString());
    deliver(Event::ErrorOccurred);
}

void QtSocketStream::peerClosed() {
    if (m_handshaking) {
        socketFailed(QAbstractSocket::RemoteHostClosedError);
        return;
    }
    // Qt reports one close through both errorOccurred and disconnected; the second is dropped
    // here.
    if (m_peerClosed)
        return;
    m_peerClosed = true;
    if (m_socket->bytesAvailable() == 0) {
        m_endDelivered = true;
        deliver(Event::EndEncountered);
    }
}

// Room made during a write of the caller's (a flush) is no event: the caller asks canAcceptBytes() after it.
void QtSocketStream::bytesWritten() {
    if (m_callDepth == 0 && canAcceptBytes())
        deliver(Event::CanAcceptBytes);
}

// canAcceptBytes() was false throughout the handshake, so a writer that held back needs this event
// to go on.
void QtSocketStream::encrypted() {
    m_handshaking = false;
    deliver(Event::CanAcceptBytes);
}
