/*
 * Implements a socket stream in memory, with no network and no event loop. A stream made by the
 * factory registers itself in its FakeNetwork, where the test finds it; opening and binding merely
 * record what was asked. The test then changes the state, and the socket's handler runs
 * synchronously within the test's call.
 */
#include "FakeSocketStream.h"

#include <algorithm>

SocketStreamFactory FakeNetwork::factory() {
    // Captures the network by address, so it must outlive the factory and its streams.
    return [this] { return std::make_unique<FakeSocketStream>(*this); };
}

FakeSocketStream::FakeSocketStream(FakeNetwork& network) : m_network(network) {
    m_network.stream = this;
}

FakeSocketStream::~FakeSocketStream() {
    // A newer stream may have registered meanwhile, and its entry must stay.
    if (m_network.stream == this)
        m_network.stream = nullptr;
}

void FakeSocketStream::openToHost(const QString& host, quint16 port) {
    this->host = host;
    m_port = port;
}

void FakeSocketStream::openToAddress(const SocketAddress& address) {
    this->address = address;
    m_port = address.port;
}

bool FakeSocketStream::bindTo(const SocketAddress& address) {
    if (bindFailure) {
        m_error = *bindFailure;
        return false;
    }
    bound = address;
    return true;
}

SocketStream::Status FakeSocketStream::status() const {
    // An error outranks being open, so a stream that fails after opening reports Error.
    if (m_error.domain != StreamError::Domain::None)
        return Status::Error;
    if (m_open)
        return Status::Open;
    return host.isNull() && !address ? Status::NotOpen : Status::Opening;
}

void FakeSocketStream::finishOpen() {
    m_open = true;
    m_handler(Event::Opened);
}

void FakeSocketStream::arrive(const QByteArray& bytes) {
    incoming.append(bytes);
    m_handler(Event::HasBytesAvailable);
}

void FakeSocketStream::makeWriteRoom(qint64 bytes) {
    // Replaces the room left rather than adding to it.
    writeRoom = bytes;
    m_handler(Event::CanAcceptBytes);
}

void FakeSocketStream::finishTls() {
    // The end of the TLS start is told as room to write.
    m_handler(Event::CanAcceptBytes);
}

void FakeSocketStream::fail(const StreamError& error) {
    m_error = error;
    m_handler(Event::ErrorOccurred);
}

void FakeSocketStream::end() {
    m_handler(Event::EndEncountered);
}

qint64 FakeSocketStream::read(char* data, qint64 maxLength) {
    // With 10 bytes waiting and a maxLength of 4, 4 are handed out and 6 stay.
    const qint64 count = std::min(maxLength, qint64(incoming.size()));
    std::copy_n(incoming.constData(), count, data);
    incoming.remove(0, count);
    return count;
}

qint64 FakeSocketStream::write(const char* data, qint64 length) {
    // With room for 5, a write of 8 takes 5. The next one takes 0, which is also entered in
    // `writeSizes`.
    const qint64 count = std::min(length, writeRoom);
    written.append(data, count);
    writeSizes.append(count);
    writeRoom -= count;
    return count;
}

bool FakeSocketStream::startTls(const TlsSettings& settings) {
    tls = settings;
    return tlsAvailable;
}

SocketAddress FakeSocketStream::peer() const {
    // Loopback whatever host was opened; only the port is the one asked for.
    return m_open ? SocketAddress{QHostAddress(QHostAddress::LocalHost), m_port} : SocketAddress{};
}

SocketAddress FakeSocketStream::local() const {
    return m_open ? SocketAddress{QHostAddress(QHostAddress::LocalHost), 50000} : SocketAddress{};
}
