#include "FloorConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One buffer for every connection: the floor has one thread and reads one socket at a time.
char readBuffer[64 * 1024];

} // namespace

FloorConnection::FloorConnection(int index, uint16_t port, SSL_CTX* tls)
    : m_index(index)
    , m_port(port)
    , m_tls(tls) {}

FloorConnection::~FloorConnection() {
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_fd >= 0)
        close(m_fd);
}

bool FloorConnection::open() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
        return fail(std::string("connect: ") + std::strerror(errno));
    return true;
}

uint32_t FloorConnection::events() const {
    switch (m_state) {
    case State::Connecting:
        return EPOLLOUT;
    case State::Handshaking:
        return EPOLLIN | (m_tlsWantsWrite ? uint32_t(EPOLLOUT) : 0);
    case State::Open:
        return EPOLLIN | (m_written < m_output.size() || m_tlsWantsWrite ? uint32_t(EPOLLOUT) : 0);
    case State::Failed:
        break;
    }
    return 0;
}

bool FloorConnection::send(std::string request) {
    if (m_state == State::Failed)
        return false;
    m_queue.push_back(std::move(request));
    return sendNext();
}

bool FloorConnection::handle(uint32_t events) {
    switch (m_state) {
    case State::Connecting:
        return finishConnecting();
    case State::Handshaking:
        return handshake();
    case State::Open:
        // A read that TLS held back for want of writing is tried again too.
        if ((events & (EPOLLIN | EPOLLERR | EPOLLHUP) || m_tlsWantsWrite) && !readAvailable())
            return false;
        return flush();
    case State::Failed:
        break;
    }
    return false;
}

bool FloorConnection::finishConnecting() {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return fail(std::string("connect: ") + std::strerror(error ? error : errno));
    if (!m_tls) {
        m_state = State::Open;
        return sendNext();
    }
    m_ssl = SSL_new(m_tls);
    SSL_set_fd(m_ssl, m_fd);
    SSL_set_connect_state(m_ssl);
    m_state = State::Handshaking;
    return handshake();
}

bool FloorConnection::handshake() {
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_state = State::Open;
        m_tlsWantsWrite = false;
        return sendNext();
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        return fail("TLS handshake failed");
    m_tlsWantsWrite = error == SSL_ERROR_WANT_WRITE;
    return true;
}

bool FloorConnection::readAvailable() {
    for (;;) {
        const ssize_t count = receive(readBuffer, sizeof readBuffer);
        if (count < 0)
            return fail("the agent closed the connection");
        if (count == 0)
            return sendNext();
        m_bytesRead += uint64_t(count);
        const int completed = m_reader.append(readBuffer, size_t(count));
        if (completed < 0)
            return fail("the agent sent what cannot be a reply");
        if (completed > 0) {
            m_replies += uint64_t(completed);
            m_inFlight = false;
        }
    }
}

bool FloorConnection::sendNext() {
    if (m_state != State::Open || m_inFlight || m_queue.empty())
        return true;
    m_output = std::move(m_queue.front());
    m_queue.pop_front();
    m_written = 0;
    m_inFlight = true;
    return flush();
}

bool FloorConnection::flush() {
    while (m_written < m_output.size()) {
        const ssize_t count = transmit(m_output.data() + m_written, m_output.size() - m_written);
        if (count < 0)
            return fail("writing failed");
        if (count == 0)
            return true;
        m_written += size_t(count);
    }
    return true;
}

ssize_t FloorConnection::receive(char* data, size_t length) {
    if (!m_ssl) {
        const ssize_t count = recv(m_fd, data, length, 0);
        if (count > 0)
            return count;
        return count < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }
    return tlsResult(SSL_read(m_ssl, data, int(length)));
}

ssize_t FloorConnection::transmit(const char* data, size_t length) {
    if (!m_ssl) {
        const ssize_t count = ::send(m_fd, data, length, MSG_NOSIGNAL);
        if (count >= 0)
            return count;
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    return tlsResult(SSL_write(m_ssl, data, int(length)));
}

ssize_t FloorConnection::tlsResult(int count) {
    if (count > 0)
        return count;
    const int error = SSL_get_error(m_ssl, count);
    m_tlsWantsWrite = error == SSL_ERROR_WANT_WRITE;
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

bool FloorConnection::fail(const std::string& reason) {
    m_state = State::Failed;
    m_failure = reason;
    ERR_clear_error();
    return false;
}
