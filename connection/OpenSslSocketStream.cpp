/*
 * Runs one TCP client stream, plain or under TLS, on a non-blocking socket and reports to its
 * owner through events. Opening by name or address tries the addresses in turn until opened() or
 * fail() is reached. After that SocketWatch calls readable() and writable(), which drive the
 * handshake and clear the blocked flags, while read() and write() move the bytes. Bytes that
 * nobody reads are kept in m_held up to a limit, and the end is told only once they are drained.
 * Events raised inside a public call are queued until a later pass of the event loop.
 */
#include "connection/OpenSslSocketStream.h"

#include "connection/SocketError.h"
#include "platform/SocketWatch.h"

#include <QHostInfo>
#include <QPointer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every connection shares one context: a context per connection would cost memory for nothing, since all
// take the same settings.
SSL_CTX* clientContext() {
    // Made by the first startTls() and kept until the program ends. If it cannot be made, the null
    // pointer is kept too, and each startTls() answers false.
    static const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context = [] {
        // The TLS library writes to the socket with write(): a peer gone away must not end the program.
        struct sigaction action {};
        // Only the default action is replaced; a handler that the program installed itself stays
        // in place.
        if (sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (made) {
            // Older agents speak only TLS 1.0 or 1.1; SSL 3 stays off.
            SSL_CTX_set_min_proto_version(made, TLS1_VERSION);
            // Reads take whole bursts in one call.
            SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            // Read-ahead can empty the socket into the TLS library, so a quiet socket does not
            // mean that no bytes are left. That is why m_readable stays set until a read reports
            // that it wants more.
            SSL_CTX_set_read_ahead(made, 1);
            // A peer that closes without a TLS goodbye has ended the stream, as a plain peer that closes.
            SSL_CTX_set_options(made, SSL_OP_IGNORE_UNEXPECTED_EOF);
        }
        return std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>(made, &SSL_CTX_free);
    }();
    return context.get();
}

// Loaded only once a connection asks for its chain to be checked: the system's roots take memory.
void loadTrustedRoots(SSL_CTX* context) {
    // Runs once for the shared context, however many connections ask. A failure is not reported
    // here; a checked handshake without roots fails on its chain instead.
    static const bool loaded = SSL_CTX_set_default_verify_paths(context) == 1;
    Q_UNUSED(loaded);
}

// The verification result goes first because it names the exact cause. The error queue is
// meaningful only because it is cleared before each TLS call; an empty one is taken to mean that
// the peer closed.
QString tlsFailureText(SSL* ssl) {
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK)
        return QStringLiteral("TLS handshake failed: %1")
            .arg(QString::fromLatin1(X509_verify_cert_error_string(verified)));
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    return reason ? QStringLiteral("TLS handshake failed: %1").arg(QString::fromLatin1(reason))
                  : QStringLiteral("The connection was closed during the TLS handshake");
}

// Answers false for a host that is neither IPv4 nor IPv6, such as a null address. The length is
// that of the family's own structure, not of the larger storage.
bool toSocketAddress(const QHostAddress& host, quint16 port, sockaddr_storage& storage, socklen_t& length) {
    storage = {};
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(port);
        address->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        // These bytes are already in network order, unlike the IPv4 number above, which has to be
        // swapped.
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&address->sin6_addr, bytes.c, sizeof bytes.c);
        if (const QString scope = host.scopeId(); !scope.isEmpty()) {
            bool numeric = false;
            const uint index = scope.toUInt(&numeric);
            // A scope may be an index such as "2" or an interface name such as "eth0". An unknown
            // name gives 0, which is no scope at all.
            address->sin6_scope_id = numeric ? index : if_nametoindex(scope.toLatin1().constData());
        }
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

SocketAddress fromSocketAddress(const sockaddr_storage& storage) {
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    if (storage.ss_family == AF_INET)
        return {QHostAddress(address), ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port)};
    if (storage.ss_family == AF_INET6)
        return {QHostAddress(address), ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port)};
    return {};
}

// Takes getpeername or getsockname, which share a signature; a failed query gives an empty
// address.
template <typename Query> SocketAddress socketEnd(int descriptor, Query query) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    return query(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) == 0 ? fromSocketAddress(storage)
                                                                                  : SocketAddress{};
}

// As a reset or a broken pipe read to a plain socket: the peer is gone, which ends the stream.
bool isPeerGone(int error) {
    return error == ECONNRESET || error == EPIPE;
}

} // namespace

// Marks that a call into the stream is under way; while the depth is above zero, deliver() queues
// events instead of calling the handler. The owner is thus not called back in the middle of its
// own call, and cannot destroy the stream before the scope's destructor counts down.
class OpenSslSocketStream::CallScope {
public:
    explicit CallScope(OpenSslSocketStream* stream) : m_stream(stream) { ++m_stream->m_callDepth; }
    ~CallScope() { --m_stream->m_callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    OpenSslSocketStream* m_stream;
};

void OpenSslSocketStream::SslFree::operator()(SSL* ssl) const {
    SSL_free(ssl);
}

std::unique_ptr<SocketStream> OpenSslSocketStream::make() {
    return std::make_unique<OpenSslSocketStream>();
}

OpenSslSocketStream::OpenSslSocketStream() : m_deliverPending([this] { deliverPending(); }) {}

OpenSslSocketStream::~OpenSslSocketStream() {
    // The lookup would otherwise go on for a stream that is gone.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    closeDescriptor();
}

void OpenSslSocketStream::setEventHandler(EventHandler handler) {
    m_handler = std::move(handler);
}

void OpenSslSocketStream::openToHost(const QString& host, quint16 port) {
    const CallScope scope(this);
    m_hostName = host;
    m_port = port;
    // A literal address needs no lookup. The connection may succeed or fail at once, but the scope
    // above holds the event back until this call is over.
    if (const QHostAddress literal(host); !literal.isNull()) {
        m_addresses = {literal};
        connectToNextAddress();
        return;
    }
    m_state = State::LookingUp;
    m_lookupId = QHostInfo::lookupHost(host, this, &OpenSslSocketStream::hostLookedUp);
}

void OpenSslSocketStream::openToAddress(const SocketAddress& address) {
    const CallScope scope(this);
    // The host name is then the address as text, for which startTls() sends no server name.
    m_hostName = address.host.toString();
    m_port = address.port;
    m_addresses = {address.host};
    connectToNextAddress();
}

// Must come before the open, which then uses this socket instead of making one. The socket has the
// family of the bound address. A failure is returned and sets the error, but raises no event.
bool OpenSslSocketStream::bindTo(const SocketAddress& address) {
    sockaddr_storage storage;
    socklen_t length = 0;
    if (m_descriptor >= 0 || !toSocketAddress(address.host, address.port, storage, length)) {
        m_error = {StreamError::Domain::Posix, EINVAL, {}};
        return false;
    }
    m_descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (m_descriptor < 0 || ::setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        // errno is read before closeDescriptor(), whose calls may change it.
        m_error = {StreamError::Domain::Posix, errno, {}};
        closeDescriptor();
        return false;
    }
    m_bound = true;
    return true;
}

// Takes over the descriptor in either case: on failure it is closed here, so the caller must not
// close it again.
bool OpenSslSocketStream::openOnDescriptor(qintptr descriptor) {
    const CallScope scope(this);
    const int flags = ::fcntl(int(descriptor), F_GETFL);
    if (m_descriptor >= 0 || flags < 0 || ::fcntl(int(descriptor), F_SETFL, flags | O_NONBLOCK) != 0) {
        m_error = {StreamError::Domain::Posix, m_descriptor >= 0 ? EISCONN : errno, {}};
        ::close(int(descriptor));
        return false;
    }
    m_descriptor = int(descriptor);
    // Already connected: the open is told on the next pass like any other.
    opened();
    return true;
}

// m_state stays Open after a failure or an end, so those are tested first. While bytes are still
// held from a peer that has closed, the status remains Open.
SocketStream::Status OpenSslSocketStream::status() const {
    if (m_error.domain != StreamError::Domain::None)
        return Status::Error;
    if (m_endDelivered)
        return Status::AtEnd;
    switch (m_state) {
    case State::LookingUp:
    case State::Connecting:
        return Status::Opening;
    case State::Open:
        return Status::Open;
    case State::NotOpen:
        break;
    }
    return Status::NotOpen;
}

// This is a hint: a set m_readable means that a read is worth trying, and that read may still
// return 0.
bool OpenSslSocketStream::hasBytesAvailable() const {
    return !m_handshaking && (!m_held.isEmpty() || (m_readable && !m_peerClosed));
}

bool OpenSslSocketStream::canAcceptBytes() const {
    return isOpen() && !m_handshaking && !m_writeBlocked;
}

qint64 OpenSslSocketStream::read(char* data, qint64 maxLength) {
    const CallScope scope(this);
    // Held bytes are older than anything in the socket and go out first. With 10 held and room for
    // 4, three reads give 4, 4 and 2, even if more has arrived by then.
    if (!m_held.isEmpty()) {
        const qsizetype count = qsizetype(std::min<qint64>(m_held.size(), maxLength));
        std::memcpy(data, m_held.constData(), size_t(count));
        m_held.remove(0, count);
        if (m_held.isEmpty()) {
            // Removing bytes may keep the buffer's capacity; a fresh array gives the memory back.
            m_held = QByteArray();
            if (m_watch && !m_peerClosed)
                m_watch->setReadWatched(true);
            endIfDrained();
        }
        return count;
    }
    // Zero stands for nothing now as well as for the end; the EndEncountered event tells them
    // apart.
    if (!isOpen() || m_handshaking || m_peerClosed)
        return 0;
    const qint64 count = receive(data, maxLength);
    endIfDrained();
    return count;
}

// Returns the bytes taken, which may be fewer than offered, 0 when nothing can be taken now, or -1
// on failure. A caller that got 0 from a full socket tries again after CanAcceptBytes.
qint64 OpenSslSocketStream::write(const char* data, qint64 length) {
    const CallScope scope(this);
    if (!isOpen())
        return -1;
    if (m_handshaking || m_writeBlocked || length <= 0)
        return 0;
    int failure = 0;
    if (m_ssl) {
        // The error queue belongs to the thread and not to the connection; an error left by
        // another call would mislead SSL_get_error().
        ERR_clear_error();
        size_t count = 0;
        // Partial writes are enabled, so the count can be below the length. After a blocked write
        // the next one may use another buffer, but must begin with the same bytes.
        if (SSL_write_ex(m_ssl.get(), data, size_t(length), &count) == 1)
            return qint64(count);
        switch (SSL_get_error(m_ssl.get(), 0)) {
        case SSL_ERROR_WANT_WRITE:
            m_writeBlocked = true;
            setWriteWatched(true);
            return 0;
        case SSL_ERROR_WANT_READ:
            // Renegotiation: the write goes on once the peer's part has come.
            m_writeBlocked = true;
            // readable() sees this flag, lifts the block and raises CanAcceptBytes; watching for
            // writability would not help here.
            m_writeWantsRead = true;
            return 0;
        case SSL_ERROR_SYSCALL:
            failure = errno;
            break;
        default:
            setFailed({StreamError::Domain::Ssl, SocketError::tlsInternalCode, tlsFailureText(m_ssl.get())});
            return -1;
        }
    } else {
        for (;;) {
            // MSG_NOSIGNAL turns a broken pipe into an error code instead of a signal.
            const ssize_t count = ::send(m_descriptor, data, size_t(length), MSG_NOSIGNAL);
            if (count >= 0)
                return count;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_writeBlocked = true;
                setWriteWatched(true);
                return 0;
            }
            failure = errno;
            break;
        }
    }
    if (isPeerGone(failure)) {
        // Nothing more goes out; what the peer sent before it went is still to be read, and the reads find
        // its end.
        m_writeBlocked = true;
        return 0;
    }
    // The TLS library can report a system failure with errno at 0, which would read as success;
    // EIO stands in for it.
    setFailed({StreamError::Domain::Posix, failure != 0 ? failure : EIO, {}});
    return -1;
}

// Needs an open stream without TLS. True means only that the handshake has begun: success comes as
// CanAcceptBytes, failure as ErrorOccurred.
bool OpenSslSocketStream::startTls(const TlsSettings& settings) {
    const CallScope scope(this);
    SSL_CTX* context = clientContext();
    if (!isOpen() || m_ssl || !context)
        return false;
    m_ssl.reset(SSL_new(context));
    if (!m_ssl || SSL_set_fd(m_ssl.get(), m_descriptor) != 1) {
        m_ssl.reset();
        return false;
    }
    SSL_set_connect_state(m_ssl.get());
    const QByteArray name = m_hostName.toUtf8();
    if (settings.validatesCertificateChain) {
        loadTrustedRoots(context);
        SSL_set_verify(m_ssl.get(), SSL_VERIFY_PEER, nullptr);
        SSL_set1_host(m_ssl.get(), name.constData());
    } else {
        // Nothing of the peer is checked, so the library's security level protects nothing here; at its
        // default it refuses the signatures of TLS 1.0 and 1.1, which older agents speak.
        SSL_set_security_level(m_ssl.get(), 0);
    }
    // The server name extension carries host names only, so a literal address is not sent.
    if (!name.isEmpty() && QHostAddress(m_hostName).isNull())
        SSL_set_tlsext_host_name(m_ssl.get(), name.constData());
    // From here until the handshake ends, bytes in the socket belong to it; read() and write()
    // return 0 meanwhile.
    m_handshaking = true;
    m_readable = false;
    m_writeBlocked = false;
    // The client speaks first, so the handshake starts now without waiting for a socket event.
    continueHandshake();
    return true;
}

void OpenSslSocketStream::hostLookedUp(const QHostInfo& info) {
    // The lookup is over, so the destructor has nothing to cancel.
    m_lookupId = -1;
    const CallScope scope(this);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        fail({StreamError::Domain::NetDb, EAI_NONAME, info.errorString()});
        return;
    }
    m_addresses = info.addresses();
    connectToNextAddress();
}

// Takes addresses off the list until one connects, one is under way or none is left. If the first
// is unreachable and the second refuses, the refusal is reported, as the latest failure. In the
// second case connectFinished() comes back here with what remains of the list.
void OpenSslSocketStream::connectToNextAddress() {
    while (!m_addresses.isEmpty()) {
        sockaddr_storage storage;
        socklen_t length = 0;
        if (!toSocketAddress(m_addresses.takeFirst(), m_port, storage, length)) {
            m_lastConnectErrno = EAFNOSUPPORT;
            continue;
        }
        // A socket made by bindTo() is already there and is used as it is.
        if (m_descriptor < 0)
            m_descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_descriptor < 0) {
            m_lastConnectErrno = errno;
            continue;
        }
        int result;
        do {
            result = ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&storage), length);
        } while (result != 0 && errno == EINTR);
        if (result == 0) {
            opened();
            return;
        }
        if (errno == EINPROGRESS) {
            m_state = State::Connecting;
            // The socket turns writable when the attempt ends, whether well or badly.
            setWriteWatched(true);
            return;
        }
        m_lastConnectErrno = errno;
        // A bound socket is the only one that may be used: its address was asked for.
        if (m_bound)
            break;
        // The next address may be of another family and needs a socket of its own.
        closeDescriptor();
    }
    m_addresses.clear();
    m_state = State::NotOpen;
    fail({StreamError::Domain::Posix, m_lastConnectErrno != 0 ? m_lastConnectErrno : EHOSTUNREACH, {}});
}

// Writability only says that the attempt is over; SO_ERROR holds its outcome, with 0 for a
// connection.
void OpenSslSocketStream::connectFinished() {
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
        failure = errno;
    if (failure == 0) {
        opened();
        return;
    }
    m_lastConnectErrno = failure;
    // With the list emptied, connectToNextAddress() skips its loop and reports the failure just
    // stored.
    if (m_bound)
        m_addresses.clear();
    else
        closeDescriptor();
    connectToNextAddress();
}

void OpenSslSocketStream::opened() {
    m_state = State::Open;
    m_addresses.clear();
    // An idle socket is nearly always writable, so a watch left on would call writable() again and
    // again.
    setWriteWatched(false);
    m_peer = socketEnd(m_descriptor, ::getpeername);
    m_local = socketEnd(m_descriptor, ::getsockname);
    watch().setReadWatched(true);
    // Comes last because, outside a call scope, the handler runs at once and may destroy the
    // stream.
    deliver(Event::Opened);
}

void OpenSslSocketStream::readable() {
    if (m_handshaking) {
        continueHandshake();
        return;
    }
    // A write was waiting for the peer's bytes, so their arrival unblocks it; the event follows
    // below, after the one for reading.
    const bool writeWaited = std::exchange(m_writeWantsRead, false);
    if (writeWaited)
        m_writeBlocked = false;
    // No read has emptied the socket since the last event: whoever reads is not reading now, so what came
    // is taken in, lest an end or an endless sender go unseen or keep the loop busy. Readable either way:
    // a hold that fills up may leave the rest of a record in the TLS library, where no readiness tells of
    // it.
    const bool unread = m_readable || !m_held.isEmpty();
    m_readable = true;
    if (unread)
        holdIncoming();
    // Any handler call may destroy the stream, so the pointer is checked before a member is
    // touched again.
    const QPointer<OpenSslSocketStream> self(this);
    // holdIncoming() only records a failure, since receive() raises no event; it is told here.
    if (m_error.domain != StreamError::Domain::None) {
        deliver(Event::ErrorOccurred);
        return;
    }
    if (hasBytesAvailable()) {
        deliver(Event::HasBytesAvailable);
        if (!self)
            return;
    }
    if (writeWaited) {
        deliver(Event::CanAcceptBytes);
        if (!self)
            return;
    }
    // The end follows the bytes. If the handler has drained them during its event, read() has
    // already queued the end, and m_endDelivered prevents a second one.
    endIfDrained();
}

void OpenSslSocketStream::writable() {
    if (m_state == State::Connecting) {
        connectFinished();
        return;
    }
    if (m_handshaking) {
        continueHandshake();
        return;
    }
    // Turned off before the event: a write in the handler may block again and turn the watch on,
    // and doing this afterwards would lose that wake-up.
    setWriteWatched(false);
    const bool readWaited = std::exchange(m_readWantsWrite, false);
    const QPointer<OpenSslSocketStream> self(this);
    if (std::exchange(m_writeBlocked, false)) {
        deliver(Event::CanAcceptBytes);
        if (!self)
            return;
    }
    // A TLS read had to send something first; now that it can, the owner is asked to read again.
    if (readWaited) {
        m_readable = true;
        deliver(Event::HasBytesAvailable);
    }
}

// Called by startTls() and then on each socket event until the handshake succeeds or fails.
void OpenSslSocketStream::continueHandshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl.get());
    if (result == 1) {
        m_handshaking = false;
        // Bytes that came with the last of the handshake may wait inside the TLS library.
        m_readable = true;
        setWriteWatched(false);
        deliver(Event::CanAcceptBytes);
        return;
    }
    switch (SSL_get_error(m_ssl.get(), result)) {
    case SSL_ERROR_WANT_READ:
        // While the peer's answer is awaited, a writable socket must not keep calling in.
        setWriteWatched(false);
        return;
    case SSL_ERROR_WANT_WRITE:
        setWriteWatched(true);
        return;
    default:
        fail({StreamError::Domain::Ssl, SocketError::tlsClosedAbortCode, tlsFailureText(m_ssl.get())});
    }
}

// Returns the bytes read, -1 on failure, or 0 both when nothing is there and when the peer is
// gone, which m_peerClosed tells apart. It raises no event: the callers do, since older bytes may
// still be held.
qint64 OpenSslSocketStream::receive(char* data, qint64 maxLength) {
    int failure = 0;
    if (m_ssl) {
        ERR_clear_error();
        size_t count = 0;
        if (SSL_read_ex(m_ssl.get(), data, size_t(maxLength), &count) == 1)
            return qint64(count);
        switch (SSL_get_error(m_ssl.get(), 0)) {
        case SSL_ERROR_WANT_READ:
            m_readable = false;
            return 0;
        case SSL_ERROR_WANT_WRITE:
            m_readable = false;
            m_readWantsWrite = true;
            setWriteWatched(true);
            return 0;
        // The peer said its TLS goodbye. The failure stays 0, so this ends below as a plain end of
        // stream.
        case SSL_ERROR_ZERO_RETURN:
            break;
        case SSL_ERROR_SYSCALL:
            failure = errno;
            break;
        default:
            setFailed({StreamError::Domain::Ssl, SocketError::tlsInternalCode, tlsFailureText(m_ssl.get())});
            return -1;
        }
    } else {
        for (;;) {
            const ssize_t count = ::recv(m_descriptor, data, size_t(maxLength), 0);
            if (count > 0)
                return count;
            // Zero bytes from a plain socket are the peer's orderly end.
            if (count == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_readable = false;
                return 0;
            }
            failure = errno;
            break;
        }
    }
    // A reset counts as the end of the stream and not as an error, so bytes already held can still
    // be read.
    if (failure != 0 && !isPeerGone(failure)) {
        setFailed({StreamError::Domain::Posix, failure, {}});
        return -1;
    }
    peerGone();
    return 0;
}

void OpenSslSocketStream::peerGone() {
    m_peerClosed = true;
    m_readable = false;
    // A socket at its end stays readable for good and would call readable() without pause.
    if (m_watch)
        m_watch->setReadWatched(false);
}

// Fills the buffer until the limit, a read without bytes or the end. At the limit the read watch
// goes off, so TCP itself slows the sender down; read() turns it on again once the held bytes are
// drained.
void OpenSslSocketStream::holdIncoming() {
    while (m_held.size() < heldBytesLimit && !m_peerClosed) {
        const qsizetype size = m_held.size();
        // Bytes are received straight into the tail and the surplus is cut off: with 100 held and
        // 40 received, the size goes to the limit and back to 140. A failure counts as 0 and keeps
        // the 100.
        m_held.resize(heldBytesLimit);
        const qint64 count = receive(m_held.data() + size, heldBytesLimit - size);
        m_held.resize(size + qsizetype(std::max<qint64>(count, 0)));
        if (count <= 0)
            break;
    }
    if (m_held.isEmpty())
        m_held = QByteArray();
    else if (m_held.size() >= heldBytesLimit && m_watch)
        m_watch->setReadWatched(false);
}

void OpenSslSocketStream::endIfDrained() {
    if (m_peerClosed && m_held.isEmpty() && !m_endDelivered) {
        // Set before the event, so the end is told once even if the handler calls back into the
        // stream.
        m_endDelivered = true;
        deliver(Event::EndEncountered);
    }
}

// Records the failure without an event, for callers that hear of it through a return value of -1;
// fail() adds the event for the rest.
void OpenSslSocketStream::setFailed(const StreamError& error) {
    m_error = error;
    if (m_watch)
        m_watch->setReadWatched(false);
    setWriteWatched(false);
}

void OpenSslSocketStream::fail(const StreamError& error) {
    setFailed(error);
    deliver(Event::ErrorOccurred);
}

void OpenSslSocketStream::closeDescriptor() {
    // The watch goes before the close, since the system may give the same number to another
    // socket. SSL_set_fd() leaves the descriptor with the stream, so freeing the TLS state does
    // not close it.
    m_watch.reset();
    m_ssl.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void OpenSslSocketStream::setWriteWatched(bool watched) {
    // Turning off a watch that does not exist must not create one.
    if (m_watch || (watched && m_descriptor >= 0))
        watch().setWriteWatched(watched);
}

SocketWatch& OpenSslSocketStream::watch() {
    // The watch is tied to the descriptor of this moment, so it is made anew after
    // closeDescriptor().
    if (!m_watch)
        m_watch = std::make_unique<SocketWatch>(
            m_descriptor, [this] { readable(); }, [this] { writable(); });
    return *m_watch;
}

void OpenSslSocketStream::deliver(Event event) {
    if (!m_handler)
        return;
    if (m_callDepth > 0) {
        // Each kind of event waits at most once: two blocked writes in one call still give one
        // CanAcceptBytes.
        if (std::find(m_pending.begin(), m_pending.end(), event) == m_pending.end())
            m_pending.push_back(event);
        // A zero delay runs the queue from the event loop, when the current call has returned.
        if (!m_deliverPending.isActive())
            m_deliverPending.start(ScheduledTimer::Clock::duration::zero());
        return;
    }
    m_handler(event);
}

void OpenSslSocketStream::deliverPending() {
    const QPointer<OpenSslSocketStream> self(this);
    // The queue is taken out first, so events that a handler causes start a new one and do not
    // disturb this loop.
    for (const Event event : std::exchange(m_pending, {})) {
        deliver(event);
        if (!self)
            return;
    }
}
