/*
 * Runs queued reads and writes over one stream and reports to a delegate, or listens and hands
 * over accepted sockets. Requests wait in two queues; a dequeue step moves the front one into the
 * current slot, stream events carry it on, and its completion starts the next. Bytes read past a
 * terminator wait in the pre-buffer, which is used before the stream. A TLS marker travels through
 * both queues and holds each until the other reaches it. Delegate calls go through notify, because
 * a callback may destroy, close or reuse the socket. Every ending passes through close, which
 * resets the state.
 */
#include "connection/AsyncSocket.h"

#include "connection/AsyncSocketException.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <netdb.h>

Q_LOGGING_CATEGORY(lcSocket, "orvix.socket")

namespace {

constexpr auto IPv4 = QAbstractSocket::IPv4Protocol;
constexpr auto IPv6 = QAbstractSocket::IPv6Protocol;

QString hostOf(const SocketAddress& address) {
    return address.host.isNull() ? QString() : address.numericHost();
}

// The IPv4 end when there is one, else the IPv6 end.
const SocketAddress& either(const SocketAddress& v4, const SocketAddress& v6) {
    return v4.host.isNull() ? v6 : v4;
}

// A null address means that the interface has none of that family, and no listener is made for it.
struct ListenAddresses {
    QHostAddress v4;
    QHostAddress v6;
};

// Where to listen for an interface: both families' any-address without one, their loopback addresses for
// "localhost" and "loopback", else the first address of each family that the name resolves to.
std::optional<ListenAddresses> listenAddresses(const QString& interface, quint16 port, SocketError* error) {
    if (interface.isEmpty())
        return ListenAddresses{QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QHostAddress::AnyIPv6)};
    if (interface == "localhost" || interface == "loopback")
        return ListenAddresses{QHostAddress(QHostAddress::LocalHost),
                               QHostAddress(QHostAddress::LocalHostIPv6)};
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    // One lookup covers both families, and the socket type keeps the same address from being
    // listed once for each type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status =
            getaddrinfo(interface.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
        status != 0) {
        if (error)
            *error = *SocketError::fromStreamError({StreamError::Domain::NetDb, status, {}});
        return std::nullopt;
    }
    ListenAddresses addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto address = SocketAddress::fromData(
            QByteArray(reinterpret_cast<const char*>(entry->ai_addr), qsizetype(entry->ai_addrlen)));
        // An entry that cannot be turned into an address is passed over, so both families may end
        // up null even after a successful lookup.
        if (!address)
            continue;
        QHostAddress& slot =
            address->host.protocol() == QAbstractSocket::IPv4Protocol ? addresses.v4 : addresses.v6;
        if (slot.isNull())
            slot = address->host;
    }
    // The list can go here because the addresses were copied out of it; after a failed lookup
    // there is none to free.
    freeaddrinfo(found);
    return addresses;
}

// An end as the description shows it: "host port", "IPv4 host/IPv6 host port" or "nowhere".
QString endText(const SocketAddress& v4, const SocketAddress& v6) {
    const bool has4 = !v4.host.isNull();
    const bool has6 = !v6.host.isNull();
    // One port is printed for both families, taken from the IPv4 end; acceptOnInterface makes both
    // listeners use the same one.
    if (has4 && has6)
        return v4.numericHost() + "/" + v6.numericHost() + " " + QString::number(v4.port);
    if (has4 || has6) {
        const SocketAddress& only = has4 ? v4 : v6;
        return only.numericHost() + " " + QString::number(only.port);
    }
    return QStringLiteral("nowhere");
}

const char* statusWord(SocketStream::Status status) {
    switch (status) {
    case SocketStream::Status::NotOpen:
        return "not open";
    case SocketStream::Status::Opening:
        return "opening";
    case SocketStream::Status::Open:
        return "open";
    case SocketStream::Status::Reading:
        return "reading";
    case SocketStream::Status::Writing:
        return "writing";
    case SocketStream::Status::AtEnd:
        return "at end";
    case SocketStream::Status::Closed:
        return "closed";
    case SocketStream::Status::Error:
        return "has error";
    }
    return "not open";
}

// Lets callers pass null for results they do not want.
template <typename Number> void fill(Number* out, Number value) {
    if (out)
        *out = value;
}

// A total of 0 gives 0 percent and no division; 512 of 2048 gives 25.
int percentOf(quint64 done, quint64 total) {
    return total > 0 ? int(double(done) * 100 / double(total)) : 0;
}

} // namespace

// The timers only get their callbacks here. Each timeout names the function that finds its current
// packet, the question for the delegate and the error to close with, so timedOut serves both
// directions.
AsyncSocket::AsyncSocket(AsyncSocketDelegate* delegate, qint64 userData, SocketStreamFactory streamFactory)
    : m_delegate(delegate)
    , m_userData(userData)
    , m_streamFactory(std::move(streamFactory))
    , m_readTimeout([this] {
        timedOut(&AsyncSocket::currentReadPacket, m_readTimeout,
                 &AsyncSocketDelegate::onSocketShouldTimeoutReadWithTag, SocketError::ReadTimeoutError);
    })
    , m_writeTimeout([this] {
        timedOut(&AsyncSocket::currentWritePacket, m_writeTimeout,
                 &AsyncSocketDelegate::onSocketShouldTimeoutWriteWithTag, SocketError::WriteTimeoutError);
    }) {
    m_connectTimer.setCallback(
        [this] { closeWithError(SocketError::asyncSocketError(SocketError::ConnectTimeoutError)); });
    m_readDequeue.setCallback([this] { maybeDequeueRead(); });
    m_writeDequeue.setCallback([this] { maybeDequeueWrite(); });
    // Used for the delayed disconnect, which must not close the socket inside the call that asked
    // for it.
    m_deferredDisconnect.setCallback([this] { disconnect(); });
}

AsyncSocket::~AsyncSocket() {
    // Cleared first, so close has nobody to tell: a callback would receive a socket that is half
    // destroyed.
    m_delegate = nullptr;
    close();
}

// Returns false when the callback destroyed this socket; the caller must then return without
// touching a member. The weak pointer is a local copy, so it can be asked even after that. Without
// a delegate nothing is called and the result is true.
template <typename Call> bool AsyncSocket::notify(Call&& call) {
    const std::weak_ptr<const bool> alive = m_lifetime;
    if (m_delegate)
        call(*m_delegate);
    return !alive.expired();
}

bool AsyncSocket::canSafelySetDelegate() const {
    return m_readQueue.empty() && m_writeQueue.empty() && !m_currentRead && !m_currentWrite;
}

// Connecting

void AsyncSocket::checkCanConnect() const {
    // Wrong use by the caller throws, while failures of the address or the network come back as
    // false with an error.
    if (!m_delegate)
        throw AsyncSocketException("Attempting to connect without a delegate. Set a delegate first.");
    if (!isDisconnected())
        throw AsyncSocketException(
            "Attempting to connect while connected or accepting connections. Disconnect first.");
}

bool AsyncSocket::connectToHost(const QString& host, quint16 port, double timeout, SocketError* error) {
    checkCanConnect();
    // Requests queued before this call are dropped, so reads and writes for the new connection
    // have to be queued after it.
    emptyQueues();
    return openStream(std::nullopt, std::nullopt, host, port, timeout, error);
}

bool AsyncSocket::connectToAddress(const QByteArray& address, double timeout, SocketError* error) {
    return connectToAddress(address, QByteArray(), timeout, error);
}

bool AsyncSocket::connectToAddress(const QByteArray& address, const QByteArray& interfaceAddress,
                                   double timeout, SocketError* error) {
    checkCanConnect();
    emptyQueues();
    const std::optional<SocketAddress> remote = SocketAddress::fromData(address);
    std::optional<SocketAddress> local;
    if (!interfaceAddress.isEmpty())
        local = SocketAddress::fromData(interfaceAddress);
    // Both addresses are parsed before a stream exists, so bad input leaves nothing to close. If
    // both are bad, the remote one is reported.
    if (!remote || (!interfaceAddress.isEmpty() && !local)) {
        if (error)
            *error =
                remote ? SocketError::unsupportedInterfaceAddress() : SocketError::unsupportedRemoteAddress();
        return false;
    }
    return openStream(remote, local, {}, 0, timeout, error);
}

bool AsyncSocket::openStream(const std::optional<SocketAddress>& address,
                             const std::optional<SocketAddress>& local, const QString& host, quint16 port,
                             double timeout, SocketError* error) {
    m_stream = m_streamFactory();
    // The handler is set before anything is bound or opened, so no event of the stream can be
    // missed.
    m_stream->setEventHandler([this](SocketStream::Event event) { handleStreamEvent(event); });
    if (local) {
        // A socket of the remote address's family takes no address of the other.
        const bool bound = local->host.protocol() == address->host.protocol() && m_stream->bindTo(*local);
        if (!bound) {
            // Taken before close, which destroys the stream that holds the error. When the
            // families differ nothing was bound and the stream has no error to show, so the
            // matching system error is made up here.
            const std::optional<SocketError> failure =
                SocketError::fromStreamError(local->host.protocol() == address->host.protocol()
                                                 ? m_stream->error()
                                                 : StreamError{StreamError::Domain::Posix, EAFNOSUPPORT, {}});
            close();
            if (error)
                *error = failure.value_or(SocketError::asyncSocketError(SocketError::CFSocketError));
            return false;
        }
    }

    bool proceed = true;
    // If the delegate destroyed the socket, even the error is left unwritten.
    if (!notify([&](AsyncSocketDelegate& delegate) { proceed = delegate.onSocketWillConnect(this); }))
        return false;
    if (!proceed) {
        // Started is not set yet, so this close does not report a disconnect for a connection that
        // never began.
        close();
        if (error)
            *error = SocketError::asyncSocketError(SocketError::CanceledError);
        return false;
    }
    if (address)
        m_stream->openToAddress(*address);
    else
        m_stream->openToHost(host, port);
    // A negative timeout means waiting without limit. The timer is stopped when the stream opens
    // or the socket closes.
    if (timeout >= 0)
        m_connectTimer.start(PacketTimeout::interval(timeout));
    set(Started);
    return true;
}

// Listening

bool AsyncSocket::acceptOnPort(quint16 port, SocketError* error) {
    return acceptOnInterface(QString(), port, error);
}

bool AsyncSocket::acceptOnInterface(const QString& interface, quint16 port, SocketError* error) {
    if (!m_delegate)
        throw AsyncSocketException("Attempting to accept without a delegate. Set a delegate first.");
    if (!isDisconnected())
        throw AsyncSocketException(
            "Attempting to accept while connected or accepting connections. Disconnect first.");
    emptyQueues();
    const std::optional<ListenAddresses> addresses = listenAddresses(interface, port, error);
    if (!addresses)
        return false;
    if (!addresses->v4.isNull())
        m_listener4 = listenOn(addresses->v4, port);
    // IPv6 is tried only if IPv4 listens or has no address. For port 0 the system picks the IPv4
    // port, say 50123, and IPv6 then asks for that same number, so that one port serves both
    // families.
    if (!addresses->v6.isNull() && (m_listener4 || addresses->v4.isNull()))
        m_listener6 = listenOn(addresses->v6, port == 0 && m_listener4 ? m_listener4->serverPort() : port);
    // A family that has an address must be listening too; otherwise the listener that did start is
    // closed and the whole call fails.
    if ((!addresses->v4.isNull() && !m_listener4) || (!addresses->v6.isNull() && !m_listener6) ||
        isDisconnected()) {
        stopListening();
        if (error)
            *error = SocketError::asyncSocketError(SocketError::CFSocketError);
        return false;
    }
    set(Started);
    return true;
}

// Gives null when the address or port cannot be had, which the caller tests instead of an error.
std::unique_ptr<SocketListener> AsyncSocket::listenOn(const QHostAddress& host, quint16 port) {
    auto listener =
        std::make_unique<SocketListener>([this](qintptr descriptor) { acceptConnection(descriptor); });
    if (!listener->listen(host, port))
        return nullptr;
    return listener;
}

// A listener may be inside its own accept call, which the delegate may have closed this socket from; it
// goes once that call has returned.
void AsyncSocket::stopListening() {
    for (std::unique_ptr<SocketListener>* listener : {&m_listener4, &m_listener6}) {
        if (*listener) {
            (*listener)->close();
            // Releasing empties the member at once, so the address getters no longer see a
            // listener although the object lives until the event loop deletes it.
            listener->release()->deleteLater();
        }
    }
}

// The new socket starts with the listener's delegate and stream factory and a user value of 0. A
// descriptor that cannot be adopted is logged and the new socket dropped, while listening goes on.
void AsyncSocket::acceptConnection(qintptr descriptor) {
    auto accepted = std::make_unique<AsyncSocket>(m_delegate, 0, m_streamFactory);
    AsyncSocket* socket = accepted.get();
    if (!socket->adoptConnection(descriptor)) {
        const std::optional<SocketError> failure = socket->streamError();
        qCWarning(lcSocket, "AsyncSocket %p couldn't create streams from accepted socket: %s",
                  static_cast<void*>(this), qPrintable(failure ? failure->description : QString()));
        return;
    }
    // A socket that nobody keeps closes as it goes.
    const std::weak_ptr<const bool> kept = socket->m_lifetime;
    notify([&](AsyncSocketDelegate& delegate) {
        delegate.onSocketDidAcceptNewSocket(this, std::move(accepted));
    });
    // The socket begins only if it still exists and the delegate took the pointer. A pointer left
    // in place means that nobody wants the socket, and it is destroyed on return. This object is
    // not touched after the callback, so the result of notify does not matter.
    if (!kept.expired() && !accepted)
        socket->beginAccepted();
}

// The event handler is in place before the descriptor is opened, as in openStream.
bool AsyncSocket::adoptConnection(qintptr descriptor) {
    m_stream = m_streamFactory();
    m_stream->setEventHandler([this](SocketStream::Event event) { handleStreamEvent(event); });
    return m_stream->openOnDescriptor(descriptor);
}

void AsyncSocket::beginAccepted() {
    set(Started);
    // Unlike in openStream, Started is set before the question, so a refusal here also reports a
    // disconnect to the delegate.
    bool proceed = true;
    if (!notify([&](AsyncSocketDelegate& delegate) { proceed = delegate.onSocketWillConnect(this); }))
        return;
    if (!proceed)
        close();
}

void AsyncSocket::handleStreamEvent(SocketStream::Event event) {
    switch (event) {
    case SocketStream::Event::Opened:
        streamOpened();
        break;
    case SocketStream::Event::HasBytesAvailable:
        // Once the read queue stands at its TLS marker, a readable event is a sign of the
        // handshake and not data for a read; setting the flag would let a later read act on it.
        // The write side does the same with its own flag.
        if (has(StartTlsRead)) {
            maybeCompleteTls();
        } else {
            set(ReadStreamHasBytes);
            maybeDequeueRead();
        }
        break;
    case SocketStream::Event::CanAcceptBytes:
        if (has(StartTlsWrite)) {
            maybeCompleteTls();
        } else {
            set(WriteStreamCanAccept);
            doSendBytes();
        }
        break;
    case SocketStream::Event::ErrorOccurred:
    case SocketStream::Event::EndEncountered:
        // An end of stream takes the same way as an error; the error passed on is empty when the
        // stream has none.
        closeWithError(streamError());
        break;
    }
}

void AsyncSocket::streamOpened() {
    set(StreamOpened);
    // Without a peer address the family getters would all come back empty, so such a connection is
    // given up.
    if (m_stream->peer().host.isNull()) {
        qCWarning(lcSocket, "AsyncSocket %p couldn't determine IP version of socket",
                  static_cast<void*>(this));
        closeWithError(SocketError::asyncSocketError(SocketError::CFSocketError));
        return;
    }
    m_connectTimer.stop();
    // Fetched before the callback, since both are arguments and the delegate may close the socket.
    const QString host = connectedHost();
    const quint16 port = connectedPort();
    if (!notify([&](AsyncSocketDelegate& delegate) { delegate.onSocketDidConnectToHost(this, host, port); }))
        return;
    // Requests queued while the stream was opening could not start, because dequeuing needs
    // StreamOpened; they begin here.
    maybeDequeueRead();
    maybeDequeueWrite();
}

std::optional<SocketError> AsyncSocket::streamError() const {
    return m_stream ? SocketError::fromStreamError(m_stream->error()) : std::nullopt;
}

// State and addresses

bool AsyncSocket::isConnected() const {
    return m_stream && m_stream->isOpen();
}

// Gives an empty address when the peer belongs to the other family. The getters build on this:
// either() picks the family that is filled.
SocketAddress AsyncSocket::peerAddress(QAbstractSocket::NetworkLayerProtocol family) const {
    return m_stream && m_stream->peer().host.protocol() == family ? m_stream->peer() : SocketAddress{};
}

// A connection's own end comes first; a socket that only listens answers with its listener's
// address and port.
SocketAddress AsyncSocket::ownAddress(QAbstractSocket::NetworkLayerProtocol family) const {
    if (m_stream && m_stream->local().host.protocol() == family)
        return m_stream->local();
    const SocketListener* listener = family == IPv4 ? m_listener4.get() : m_listener6.get();
    return listener ? SocketAddress{listener->serverAddress(), listener->serverPort()} : SocketAddress{};
}

QString AsyncSocket::connectedHost() const {
    return hostOf(either(peerAddress(IPv4), peerAddress(IPv6)));
}

quint16 AsyncSocket::connectedPort() const {
    return either(peerAddress(IPv4), peerAddress(IPv6)).port;
}

QString AsyncSocket::localHost() const {
    return hostOf(either(ownAddress(IPv4), ownAddress(IPv6)));
}

quint16 AsyncSocket::localPort() const {
    return either(ownAddress(IPv4), ownAddress(IPv6)).port;
}

QByteArray AsyncSocket::connectedAddress() const {
    return either(peerAddress(IPv4), peerAddress(IPv6)).toData();
}

QByteArray AsyncSocket::localAddress() const {
    return either(ownAddress(IPv4), ownAddress(IPv6)).toData();
}

QString AsyncSocket::connectedHost4() const {
    return hostOf(peerAddress(IPv4));
}

QString AsyncSocket::connectedHost6() const {
    return hostOf(peerAddress(IPv6));
}

quint16 AsyncSocket::connectedPort4() const {
    return peerAddress(IPv4).port;
}

quint16 AsyncSocket::connectedPort6() const {
    return peerAddress(IPv6).port;
}

QString AsyncSocket::localHost4() const {
    return hostOf(ownAddress(IPv4));
}

QString AsyncSocket::localHost6() const {
    return hostOf(ownAddress(IPv6));
}

quint16 AsyncSocket::localPort4() const {
    return ownAddress(IPv4).port;
}

quint16 AsyncSocket::localPort6() const {
    return ownAddress(IPv6).port;
}

// A listener counts as well, so a socket listening on both families is IPv4 and IPv6 at once.
bool AsyncSocket::isIPv4() const {
    return !peerAddress(IPv4).host.isNull() || m_listener4;
}

bool AsyncSocket::isIPv6() const {
    return !peerAddress(IPv6).host.isNull() || m_listener6;
}

// Queuing

void AsyncSocket::readDataWithTimeout(double timeout, qint64 tag, quint64 maxLength) {
    readDataWithTimeout(timeout, nullptr, 0, tag, maxLength);
}

void AsyncSocket::readDataToLength(quint64 length, double timeout, qint64 tag) {
    readDataToLength(length, timeout, nullptr, 0, tag);
}

void AsyncSocket::readDataToData(const QByteArray& terminator, double timeout, qint64 tag,
                                 quint64 maxLength) {
    readDataToData(terminator, timeout, nullptr, 0, tag, maxLength);
}

void AsyncSocket::readDataWithTimeout(double timeout, const std::shared_ptr<QByteArray>& buffer,
                                      quint64 offset, qint64 tag, quint64 maxLength) {
    queueRead(AsyncReadPacket::available(timeout, tag, maxLength), buffer, offset);
}

void AsyncSocket::readDataToLength(quint64 length, double timeout, const std::shared_ptr<QByteArray>& buffer,
                                   quint64 offset, qint64 tag) {
    // A length of 0 would mark the packet as a read of whatever is available. The request is
    // ignored instead, and no callback follows.
    if (length == 0)
        return;
    queueRead(AsyncReadPacket::toLength(length, timeout, tag), buffer, offset);
}

void AsyncSocket::readDataToData(const QByteArray& terminator, double timeout,
                                 const std::shared_ptr<QByteArray>& buffer, quint64 offset, qint64 tag,
                                 quint64 maxLength) {
    // An empty terminator would also turn into a read of another kind, and a limit shorter than
    // the terminator could never be met.
    if (terminator.isEmpty() || (maxLength > 0 && maxLength < quint64(terminator.size())))
        return;
    // A terminator read without a limit gets readLimit and a larger limit is lowered to it, so a
    // terminator that never comes cannot make the buffer grow without end.
    const quint64 bounded = maxLength > 0 ? std::min(maxLength, readLimit) : readLimit;
    queueRead(AsyncReadPacket::toTerminator(terminator, timeout, tag, bounded), buffer, offset);
}

void AsyncSocket::queueRead(AsyncReadPacket packet, const std::shared_ptr<QByteArray>& buffer,
                            quint64 offset) {
    // The offset may equal the buffer's size, which appends, but not pass it. Without a buffer
    // only offset 0 is accepted. A refused read is dropped without a callback.
    if (has(ForbidReadsWrites) || offset > quint64(buffer ? buffer->size() : 0))
        return;
    if (buffer)
        packet.useCallerBuffer(buffer, offset);
    m_readQueue.emplace_back(std::move(packet));
    // Queued from a read's callback, it starts as soon as the callback returns.
    if (!m_readingInPass)
        scheduleDequeueRead();
}

void AsyncSocket::writeData(const QByteArray& data, double timeout, qint64 tag) {
    // Empty data is dropped without a callback, so a packet's length is never 0;
    // progressOfWriteReturningTag divides by it.
    if (data.isEmpty() || has(ForbidReadsWrites))
        return;
    m_writeQueue.emplace_back(AsyncWritePacket{data, 0, tag, timeout});
    // Scheduled even though the next call may send everything at once: the scheduled pass is what
    // reports the completion.
    scheduleDequeueWrite();
    writeBeforePass();
}

void AsyncSocket::startTLS(const TlsSettings& settings) {
    // One marker goes into both queues. Requests queued earlier finish first in each direction,
    // and the handshake starts when both markers have come to the front.
    const auto marker = std::make_shared<const AsyncSpecialPacket>(AsyncSpecialPacket{settings});
    m_readQueue.emplace_back(marker);
    scheduleDequeueRead();
    m_writeQueue.emplace_back(marker);
    scheduleDequeueWrite();
}

void AsyncSocket::scheduleDequeueRead() {
    // Several requests queued in one pass share a single timer; the dequeue step goes through the
    // queue itself.
    if (!m_readDequeue.isActive())
        m_readDequeue.start(ScheduledTimer::Clock::duration::zero());
}

void AsyncSocket::scheduleDequeueWrite() {
    if (!m_writeDequeue.isActive())
        m_writeDequeue.start(ScheduledTimer::Clock::duration::zero());
}

// After a completion the next write starts on a later pass. With none queued that pass would find
// nothing to do, and a packet queued later schedules its own.
void AsyncSocket::scheduleNextWrite() {
    // The second condition matters with an empty queue too: the dequeue step is where a disconnect
    // after writes takes place.
    if (!m_writeQueue.empty() || has(DisconnectAfterWrites))
        scheduleDequeueWrite();
}

// Null both when no read is under way and when the current entry is the TLS marker, so callers
// need only one test.
AsyncReadPacket* AsyncSocket::currentReadPacket() {
    return m_currentRead ? std::get_if<AsyncReadPacket>(&*m_currentRead) : nullptr;
}

AsyncWritePacket* AsyncSocket::currentWritePacket() {
    return m_currentWrite ? std::get_if<AsyncWritePacket>(&*m_currentWrite) : nullptr;
}

const AsyncReadPacket* AsyncSocket::readInProgress() const {
    return m_currentRead ? std::get_if<AsyncReadPacket>(&*m_currentRead) : nullptr;
}

const AsyncWritePacket* AsyncSocket::writeInProgress() const {
    return m_currentWrite ? std::get_if<AsyncWritePacket>(&*m_currentWrite) : nullptr;
}

// Not a number means that no read is under way. A length read with 50 of 200 bytes gives 0.25; the
// other kinds have no known total and give 1 with a total of 0.
float AsyncSocket::progressOfReadReturningTag(qint64* tag, quint64* bytesDone, quint64* total) const {
    const AsyncReadPacket* packet = readInProgress();
    fill(tag, packet ? packet->tag : 0);
    fill(bytesDone, packet ? packet->bytesDone : 0);
    fill(total, packet ? packet->readLength : 0);
    if (!packet)
        return NAN;
    return packet->readLength > 0 ? float(double(packet->bytesDone) / double(packet->readLength)) : 1.0f;
}

float AsyncSocket::progressOfWriteReturningTag(qint64* tag, quint64* bytesDone, quint64* total) const {
    const AsyncWritePacket* packet = writeInProgress();
    const quint64 length = packet ? quint64(packet->buffer.size()) : 0;
    fill(tag, packet ? packet->tag : 0);
    fill(bytesDone, packet ? packet->bytesDone : 0);
    fill(total, length);
    if (!packet)
        return NAN;
    return float(double(packet->bytesDone) / double(length));
}

// Reading

// Reads the bytes at hand into the read in progress and goes on with the next one as long as each completes,
// in this pass of the event loop: a reply handled in the pass in which its bytes arrive, and a body read that
// its header's callback asks for taken at once from what came with the header.
void AsyncSocket::maybeDequeueRead() {
    m_readDequeue.stop();
    const std::weak_ptr<const bool> alive = m_lifetime;
    // The exchange returns the earlier value, so only the outermost call clears the flag. While it
    // is set, queueRead schedules nothing, because the loop below picks up the new read.
    const bool outermost = !std::exchange(m_readingInPass, true);
    readWhileCompleting();
    if (outermost && !alive.expired())
        m_readingInPass = false;
}

// Carries on with the read in progress first, then starts queued ones until one stays incomplete,
// the queue is empty or a callback destroys the socket.
void AsyncSocket::readWhileCompleting() {
    const std::weak_ptr<const bool> alive = m_lifetime;
    if (m_currentRead) {
        doBytesAvailable();
        if (alive.expired())
            return;
    }
    while (!m_currentRead && has(StreamOpened)) {
        if (m_readQueue.empty()) {
            // When both directions are to finish, the reads may only close the socket once no
            // write is queued or current; otherwise maybeDequeueWrite closes it later.
            if (has(DisconnectAfterReads) &&
                (!has(DisconnectAfterWrites) || (m_writeQueue.empty() && !m_currentWrite)))
                disconnect();
            return;
        }
        m_currentRead = std::move(m_readQueue.front());
        m_readQueue.pop_front();
        // Numbers the read, so completeCurrentRead can tell whether a callback has replaced it by
        // another.
        ++m_readSerial;
        AsyncReadPacket* packet = currentReadPacket();
        // No read packet here means the TLS marker. It stays current and blocks later reads until
        // maybeCompleteTls removes it.
        if (!packet) {
            set(StartTlsRead);
            maybeStartTls();
            return;
        }
        // A length over the limit fails before any room is made for it.
        if (packet->readLength > readLimit) {
            closeWithError(SocketError::asyncSocketError(SocketError::ReadMaxedOutError));
            return;
        }
        // Started before the first attempt, since a read that completes at once stops the timer
        // again.
        m_readTimeout.start(packet->timeout);
        doBytesAvailable();
        if (alive.expired())
            return;
    }
}

bool AsyncSocket::hasBytesAvailable() const {
    // The flag records that an event announced bytes; the stream is asked only when neither flag
    // nor pre-buffer has any.
    return has(ReadStreamHasBytes) || !m_preBuffer.isEmpty() || m_stream->hasBytesAvailable();
}

// Takes from the pre-buffer or from the stream, not from both in one call. The older bytes go
// first, which keeps the order. The result may be shorter than asked, and only the stream can give
// a negative one.
qint64 AsyncSocket::readIntoBuffer(char* data, quint64 length) {
    if (!m_preBuffer.isEmpty()) {
        const qsizetype count = std::min(m_preBuffer.size(), qsizetype(length));
        std::copy_n(m_preBuffer.constData(), count, data);
        m_preBuffer.remove(0, count);
        return count;
    }
    // Cleared before the read, so that an event is good for one attempt and the stream itself has
    // to answer after that.
    clear(ReadStreamHasBytes);
    return m_stream->read(data, qint64(length));
}

// Moves what is at hand into the current read in steps, then reports once: a completion, or the
// number of bytes gained in this event. Errors are dealt with last, so bytes received before a
// failure are still told.
void AsyncSocket::doBytesAvailable() {
    AsyncReadPacket* packet = currentReadPacket();
    if (!packet || !m_stream)
        return;

    bool done = false;
    bool failed = false;
    bool overrun = false;
    quint64 readThisEvent = 0;
    while (!done && !failed && !overrun && hasBytesAvailable()) {
        const bool fromPreBuffer = !m_preBuffer.isEmpty();
        bool completesFromPreBuffer = false;
        const quint64 length = packet->isTerminatorRead() && fromPreBuffer
                                   ? packet->preBufferStepLength(m_preBuffer, &completesFromPreBuffer)
                                   : packet->streamStepLength();
        // Kept from before the step, because the terminator search has to reach back across the
        // border between two steps.
        const quint64 previousDone = packet->bytesDone;
        const qint64 count = readIntoBuffer(packet->spaceFor(length), length);
        if (count < 0) {
            failed = true;
            break;
        }
        if (count == 0)
            break;
        packet->bytesDone += quint64(count);
        readThisEvent += quint64(count);

        if (packet->isLengthRead()) {
            done = packet->bytesDone == packet->readLength;
        } else if (packet->isTerminatorRead()) {
            if (fromPreBuffer) {
                done = completesFromPreBuffer;
            } else if (const quint64 end = packet->terminatorEndSince(previousDone); end > 0) {
                // If 256 bytes arrive and the terminator ends at 200, the other 56 go to the
                // pre-buffer for the next read. It was empty at this point, so order is kept. This
                // must come before bytesDone is lowered, as doneFrom sees only the bytes counted
                // there.
                m_preBuffer.append(packet->doneFrom(end));
                packet->bytesDone = end;
                done = true;
            }
            // A terminator that ends exactly at the limit has set done and is no overrun.
            overrun = !done && packet->maxLength > 0 && packet->bytesDone >= packet->maxLength;
        } else if (packet->maxLength > 0) {
            done = packet->bytesDone >= packet->maxLength;
        }
    }
    // A read of whatever is available is complete with a single byte, also when it stopped short
    // of its limit.
    if (!packet->isLengthRead() && !packet->isTerminatorRead() && packet->bytesDone > 0)
        done = true;

    if (done) {
        if (!completeCurrentRead())
            return;
    } else if (readThisEvent > 0) {
        // Copied, because the packet may be gone by the time the callback uses it.
        const qint64 tag = packet->tag;
        if (!notify([&](AsyncSocketDelegate& delegate) {
                delegate.onSocketDidReadPartialDataOfLength(this, readThisEvent, tag);
            }))
            return;
    }
    // A failure is reported even after a completed read. The overrun counts only while a read is
    // still current, since the callback above may have closed the socket.
    if (failed)
        closeWithError(streamError());
    else if (overrun && currentReadPacket())
        closeWithError(SocketError::asyncSocketError(SocketError::ReadMaxedOutError));
}

bool AsyncSocket::completeCurrentRead() {
    AsyncReadPacket* packet = currentReadPacket();
    // Data and tag are taken out first; after the callback the packet pointer may no longer be
    // valid.
    const QByteArray data = packet->takeData();
    const qint64 tag = packet->tag;
    const quint64 serial = m_readSerial;
    if (!notify([&](AsyncSocketDelegate& delegate) { delegate.onSocketDidReadData(this, data, tag); }))
        return false;
    // The callback may have closed the socket and started another read. Only the read with the
    // number noted before is ended here.
    if (m_currentRead && m_readSerial == serial)
        endCurrentRead();
    return true;
}

void AsyncSocket::endCurrentRead() {
    m_readTimeout.finish();
    m_currentRead.reset();
}

// Writing

void AsyncSocket::maybeDequeueWrite() {
    m_writeDequeue.stop();
    // The current write was started by writeBeforePass, so this pass goes on with it and reports
    // it. Without this branch the test below would return at once.
    if (m_writtenBeforePass) {
        doSendBytes();
        return;
    }
    if (m_currentWrite || !has(StreamOpened))
        return;
    if (m_writeQueue.empty()) {
        // Mirrors the read side: with both directions to finish, the one that runs dry last closes
        // the socket.
        if (has(DisconnectAfterWrites) &&
            (!has(DisconnectAfterReads) || (m_readQueue.empty() && !m_currentRead)))
            disconnect();
        return;
    }
    m_currentWrite = std::move(m_writeQueue.front());
    m_writeQueue.pop_front();
    ++m_writeSerial;
    AsyncWritePacket* packet = currentWritePacket();
    if (!packet) {
        set(StartTlsWrite);
        maybeStartTls();
        return;
    }
    m_writeTimeout.start(packet->timeout);
    doSendBytes();
}

// A write queued while none is under way goes to the stream in the caller's pass: the pass that would
// start it is the one in which the stream flushes, so a request costs the event loop one pass less. The
// completion is told, and a failure met, on the next pass as for any other write.
void AsyncSocket::writeBeforePass() {
    // Only a data packet that is alone in the queue may go early. One with others before it would
    // break the order, and a TLS marker has to wait for the read side.
    if (m_currentWrite || !has(StreamOpened) || !m_stream || m_writeQueue.size() != 1 ||
        !std::holds_alternative<AsyncWritePacket>(m_writeQueue.front()))
        return;
    m_currentWrite = std::move(m_writeQueue.front());
    m_writeQueue.pop_front();
    ++m_writeSerial;
    AsyncWritePacket* packet = currentWritePacket();
    m_writeTimeout.start(packet->timeout);
    quint64 written = 0;
    // The result is not looked at: the packet stays current, and doSendBytes tries again in the
    // next pass and meets the failure there.
    sendAvailableBytes(*packet, written);
    // Set even when nothing was written, since having a value at all is what tells the next pass
    // that this write is under way.
    m_writtenBeforePass = written;
}

// Writes in chunks until the packet is finished or the stream takes no more, and returns false
// only on a stream error. Bytes sent before that are still counted in both totals.
bool AsyncSocket::sendAvailableBytes(AsyncWritePacket& packet, quint64& written) {
    while (packet.bytesDone < quint64(packet.buffer.size()) &&
           (has(WriteStreamCanAccept) || m_stream->canAcceptBytes())) {
        const quint64 length = std::min(quint64(packet.buffer.size()) - packet.bytesDone, writeChunk);
        const qint64 count = m_stream->write(packet.buffer.constData() + packet.bytesDone, qint64(length));
        // The announced room is used up by one write; whether there is more is asked of the
        // stream.
        clear(WriteStreamCanAccept);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        packet.bytesDone += quint64(count);
        written += quint64(count);
    }
    return true;
}

void AsyncSocket::doSendBytes() {
    AsyncWritePacket* packet = currentWritePacket();
    if (!packet || !m_stream)
        return;

    // Bytes sent early are added to this event's count, so a partial report covers them. The
    // exchange also clears the mark, and they are not counted twice.
    quint64 writtenThisEvent = std::exchange(m_writtenBeforePass, std::nullopt).value_or(0);
    if (!sendAvailableBytes(*packet, writtenThisEvent)) {
        closeWithError(streamError());
        return;
    }

    const qint64 tag = packet->tag;
    if (packet->bytesDone == quint64(packet->buffer.size())) {
        // Guards against a callback that replaced the current write, as in completeCurrentRead.
        const quint64 serial = m_writeSerial;
        if (!notify([&](AsyncSocketDelegate& delegate) { delegate.onSocketDidWriteDataWithTag(this, tag); }))
            return;
        if (m_currentWrite && m_writeSerial == serial)
            endCurrentWrite();
        scheduleNextWrite();
    } else if (writtenThisEvent > 0) {
        // Nothing follows this call, so it does not matter whether the socket survives it.
        notify([&](AsyncSocketDelegate& delegate) {
            delegate.onSocketDidWritePartialDataOfLength(this, writtenThisEvent, tag);
        });
    }
}

void AsyncSocket::endCurrentWrite() {
    m_writeTimeout.finish();
    // Without this reset the next pass would take the mark for the packet that comes after.
    m_writtenBeforePass.reset();
    m_currentWrite.reset();
}

// Asks the delegate for more time before giving up. With a timeout of 5 and 3 granted, the timer
// runs for 3 and the packet's timeout becomes 8, which is the elapsed time told at the next
// question. An answer of 0 or less closes the socket with the given error.
template <typename Packet>
void AsyncSocket::timedOut(Packet* (AsyncSocket::*current)(), PacketTimeout& timeout,
                           TimeoutQuestion question, SocketError::AsyncSocketError error) {
    Packet* packet = (this->*current)();
    if (!packet)
        return;
    double extra = 0;
    const qint64 tag = packet->tag;
    const double elapsed = packet->timeout;
    const quint64 bytesDone = packet->bytesDone;
    if (!notify([&](AsyncSocketDelegate& delegate) {
            extra = (delegate.*question)(this, tag, elapsed, bytesDone);
        }))
        return;
    // Looked up again, because the callback may have ended the packet, and then there is nothing
    // to extend or fail.
    packet = (this->*current)();
    if (packet && extra > 0) {
        packet->timeout += extra;
        timeout.start(extra);
    } else if (packet) {
        closeWithError(SocketError::asyncSocketError(error));
    }
}

// TLS

void AsyncSocket::maybeStartTls() {
    // Called when either queue reaches its marker; the first call returns here and the second
    // starts the handshake. The settings can come from the read side, since both queues hold the
    // same marker.
    if (!has(StartTlsRead) || !has(StartTlsWrite))
        return;
    const TlsMarker& marker = std::get<TlsMarker>(*m_currentRead);
    if (!m_stream->startTls(marker->tlsSettings))
        closeWithError(SocketError::asyncSocketError(SocketError::CFSocketError));
}

void AsyncSocket::maybeCompleteTls() {
    // Events also arrive while only one direction has reached its marker; they must not end a
    // handshake that has not started.
    if (!has(StartTlsRead) || !has(StartTlsWrite))
        return;
    // Cleared before the callback, so events are treated as data again from here on.
    clear(StartTlsRead);
    clear(StartTlsWrite);
    if (!notify([&](AsyncSocketDelegate& delegate) { delegate.onSocketDidSecure(this); }))
        return;
    // Both slots are tested because the callback may have closed the socket and emptied them.
    // Ending the markers frees the queues, which are then set going again.
    if (m_currentRead && std::holds_alternative<TlsMarker>(*m_currentRead))
        endCurrentRead();
    if (m_currentWrite && std::holds_alternative<TlsMarker>(*m_currentWrite))
        endCurrentWrite();
    scheduleDequeueRead();
    scheduleDequeueWrite();
}

// Closing

void AsyncSocket::disconnect() {
    close();
}

void AsyncSocket::disconnectAfterReading() {
    set(ForbidReadsWrites);
    set(DisconnectAfterReads);
    maybeScheduleDisconnect();
}

void AsyncSocket::disconnectAfterWriting() {
    set(ForbidReadsWrites);
    set(DisconnectAfterWrites);
    maybeScheduleDisconnect();
}

void AsyncSocket::disconnectAfterReadingAndWriting() {
    set(ForbidReadsWrites);
    set(DisconnectAfterReads);
    set(DisconnectAfterWrites);
    maybeScheduleDisconnect();
}

// Closes only if the chosen directions have nothing queued or current, and then by a timer, so the
// caller is not inside its own disconnect. If work remains, the dequeue steps close the socket
// when it is done.
void AsyncSocket::maybeScheduleDisconnect() {
    const bool readsDone = !has(DisconnectAfterReads) || (m_readQueue.empty() && !m_currentRead);
    const bool writesDone = !has(DisconnectAfterWrites) || (m_writeQueue.empty() && !m_currentWrite);
    if (readsDone && writesDone)
        m_deferredDisconnect.start(ScheduledTimer::Clock::duration::zero());
}

QByteArray AsyncSocket::unreadData() {
    // Answers only while an error is closing the socket, as from onSocketWillDisconnectWithError;
    // close clears the flag and the stream.
    if (!has(ClosingWithError) || !m_stream)
        return {};
    qsizetype length = m_preBuffer.size();
    while (m_stream->hasBytesAvailable() && quint64(length) < readLimit) {
        // Grows by 256 bytes only when the last growth is filled, so short reads use up the room
        // already there. The slack is cut off after the loop.
        if (m_preBuffer.size() == length)
            m_preBuffer.resize(length + qsizetype(AsyncReadPacket::preBufferStep));
        const qint64 count = m_stream->read(m_preBuffer.data() + length, m_preBuffer.size() - length);
        if (count <= 0)
            break;
        length += count;
    }
    m_preBuffer.resize(length);
    return m_preBuffer;
}

// Drops current and queued requests without telling the delegate, and stops the timers that would
// have started them.
void AsyncSocket::emptyQueues() {
    endCurrentRead();
    endCurrentWrite();
    m_readQueue.clear();
    m_writeQueue.clear();
    m_readDequeue.stop();
    m_writeDequeue.stop();
}

void AsyncSocket::closeWithError(const std::optional<SocketError>& error) {
    set(ClosingWithError);
    if (has(Started)) {
        // The bytes of an unfinished read go back in front of the pre-buffer, so unreadData
        // returns them in the order received. This has to happen before emptyQueues destroys the
        // packet.
        if (AsyncReadPacket* packet = currentReadPacket(); packet && packet->bytesDone > 0)
            m_preBuffer.prepend(packet->takeData());
        emptyQueues();
        if (!notify([&](AsyncSocketDelegate& delegate) {
                delegate.onSocketWillDisconnectWithError(this, error);
            }))
            return;
    }
    close();
}

QString AsyncSocket::description() const {
    QString text = QString::asprintf("<AsyncSocket %p", static_cast<const void*>(this));
    text += " local " + endText(ownAddress(IPv4), ownAddress(IPv6)) + " remote " +
            endText(peerAddress(IPv4), peerAddress(IPv6)) + " ";
    text +=
        QStringLiteral("has queued %1 reads %2 writes, ").arg(m_readQueue.size()).arg(m_writeQueue.size());
    if (const AsyncReadPacket* read = readInProgress()) {
        // Reads without a known length show 0 before the first byte and 100 after it.
        const int percent = read->readLength > 0 ? percentOf(read->bytesDone, read->readLength)
                                                 : (read->bytesDone > 0 ? 100 : 0);
        text += QStringLiteral("currently read %1 bytes (%2% done), ").arg(read->bytesDone).arg(percent);
    } else {
        text += "no current read, ";
    }
    if (const AsyncWritePacket* write = writeInProgress())
        text += QStringLiteral("currently written %1 (%2%), ")
                    .arg(write->bytesDone)
                    .arg(percentOf(write->bytesDone, quint64(write->buffer.size())));
    else
        text += "no current write, ";
    const char* status = m_stream ? statusWord(m_stream->status()) : "not open";
    const void* stream = m_stream.get();
    // One stream serves both directions, so its address and status appear twice.
    text += QString::asprintf("read stream %p %s, write stream %p %s", stream, status, stream, status);
    if (has(DisconnectAfterReads) && has(DisconnectAfterWrites))
        text += ", will disconnect after reads & writes";
    else if (has(DisconnectAfterReads))
        text += ", will disconnect after reads";
    else if (has(DisconnectAfterWrites))
        text += ", will disconnect after writes";
    if (!isConnected())
        text += ", not connected";
    return text + ">";
}

// The state is reset fully before the delegate hears of it, so the delegate may connect again from
// the callback. Whether the socket had started is saved before the flags are cleared; a second
// close finds Started unset and reports nothing.
void AsyncSocket::close() {
    emptyQueues();
    m_preBuffer.clear();
    m_deferredDisconnect.stop();
    m_connectTimer.stop();
    m_readTimeout.cancel();
    m_writeTimeout.cancel();
    m_stream.reset();
    stopListening();
    const bool started = has(Started);
    m_flags = 0;
    if (started)
        notify([&](AsyncSocketDelegate& delegate) { delegate.onSocketDidDisconnect(this); });
}
