/*
 * Plays a timed script of requests to a set of agents and counts what comes back. Script entries
 * pass through readScript() to take(), which opens a connection or queues a request in m_due;
 * sendDue() runs before each wait and gives the due ones to their connections. Each of these
 * steps, like each event, ends in watch(), which matches the epoll registration to what the
 * connection now wants, or in dropFailed(), which removes it. m_connections and m_watched share
 * the agent's index and must grow together.
 */
#include "Floor.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Wall-clock time, because the due times in the script are compared with it: 1700000000 s and
// 250000000 ns give 1700000000250000.
int64_t microsecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

Floor::Floor(int script, bool tls) : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_script(script) {
    if (tls) {
        m_tls = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_tls, SSL_VERIFY_NONE, nullptr);
        // A write may stop after part of the data, and a retry may pass the same bytes from
        // another address, which OpenSSL otherwise refuses.
        SSL_CTX_set_mode(m_tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    // The null pointer marks the script's events in run(); those of a connection carry its
    // address.
    event.data.ptr = nullptr;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_script, &event);
}

// The script's descriptor is not closed here: it stays the caller's.
Floor::~Floor() {
    m_connections.clear();
    if (m_tls)
        SSL_CTX_free(m_tls);
    close(m_epoll);
}

int Floor::run() {
    epoll_event events[64];
    for (;;) {
        sendDue();
        const int count = epoll_wait(m_epoll, events, 64, millisecondsToNextDue());
        // An interrupted wait is no failure: the count of -1 skips the loop over the events and
        // the next pass starts afresh.
        if (count < 0 && errno != EINTR) {
            std::perror("floor: epoll_wait");
            return 2;
        }
        for (int i = 0; i < count; ++i) {
            auto* connection = static_cast<FloorConnection*>(events[i].data.ptr);
            if (connection)
                handle(*connection, events[i].events);
            else if (!readScript())
                return summary();
        }
    }
}

bool Floor::readScript() {
    char buffer[64 * 1024];
    // Reads until the pipe is empty, so the descriptor must be non-blocking: a blocking read would
    // stall every connection here. A count of 0 means that the writers have closed their end.
    for (;;) {
        const ssize_t count = read(m_script, buffer, sizeof buffer);
        if (count == 0)
            return false;
        if (count < 0)
            return errno == EAGAIN || errno == EINTR;
        m_reader.append(buffer, size_t(count));
        while (std::optional<ReplayScript::Entry> entry = m_reader.next())
            take(std::move(*entry));
        if (m_reader.failed()) {
            std::fprintf(stderr, "floor: the script is broken\n");
            ++m_failures;
            return false;
        }
    }
}

void Floor::take(ReplayScript::Entry entry) {
    if (auto* request = std::get_if<ReplayScript::Request>(&entry)) {
        m_due.push_back(std::move(*request));
        return;
    }
    const auto& agent = std::get<ReplayScript::Agent>(entry);
    // Bounds the growth of the two vectors; an agent outside the range is passed over without
    // counting as a failure.
    if (agent.index < 0 || agent.index > 100000)
        return;
    if (size_t(agent.index) >= m_connections.size()) {
        // Growing moves the unique_ptrs but not the connections themselves, so the addresses held
        // by epoll stay valid.
        m_connections.resize(size_t(agent.index) + 1);
        m_watched.resize(size_t(agent.index) + 1);
    }
    auto& connection = m_connections[size_t(agent.index)];
    // The first entry for an index wins, even if its connection has failed since.
    if (connection)
        return;
    connection = std::make_unique<FloorConnection>(agent.index, agent.port, m_tls);
    if (connection->open())
        watch(*connection);
    else
        dropFailed(*connection);
}

void Floor::sendDue() {
    const int64_t now = microsecondsNow();
    // Looking at the front is enough only while the queue is in order of time; a late entry ahead
    // of earlier ones would hold them back.
    while (!m_due.empty() && m_due.front().due <= now) {
        ReplayScript::Request request = std::move(m_due.front());
        m_due.pop_front();
        if (request.index < 0 || size_t(request.index) >= m_connections.size())
            continue;
        FloorConnection* connection = m_connections[size_t(request.index)].get();
        if (!connection || !connection->failure().empty())
            continue;
        if (connection->send(std::move(request.bytes)))
            watch(*connection);
        else
            dropFailed(*connection);
    }
}

// The timeout for epoll_wait: -1 waits without limit, 0 not at all, and 1500 microseconds become 2
// ms.
int Floor::millisecondsToNextDue() const {
    if (m_due.empty())
        return -1;
    const int64_t wait = m_due.front().due - microsecondsNow();
    // Rounded up: woken early, the loop would only wait again.
    return wait <= 0 ? 0 : int((wait + 999) / 1000);
}

void Floor::handle(FloorConnection& connection, uint32_t events) {
    if (connection.handle(events))
        watch(connection);
    else
        dropFailed(connection);
}

void Floor::watch(FloorConnection& connection) {
    uint32_t& watched = m_watched[size_t(connection.index())];
    const uint32_t wanted = connection.events();
    // Saves a system call in the common case that nothing has changed.
    if (wanted == watched)
        return;
    epoll_event event{};
    event.events = wanted;
    event.data.ptr = &connection;
    // epoll refuses to add a descriptor twice or to modify one it does not hold, so the recorded
    // events decide which call is made.
    epoll_ctl(m_epoll, watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.fd(), &event);
    watched = wanted;
}

// The connection object stays in its place: sendDue() skips it by its failure text, and summary()
// still counts what it had received.
void Floor::dropFailed(FloorConnection& connection) {
    std::fprintf(stderr, "floor: agent %d: %s\n", connection.index(), connection.failure().c_str());
    if (m_watched[size_t(connection.index())] != 0)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd(), nullptr);
    m_watched[size_t(connection.index())] = 0;
    ++m_failures;
}

int Floor::summary() const {
    int connections = 0;
    uint64_t replies = 0;
    uint64_t bytes = 0;
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        ++connections;
        replies += connection->replies();
        bytes += connection->bytesRead();
    }
    std::printf("floor: %d connections, %llu replies, %llu bytes read, %d failures\n", connections,
                static_cast<unsigned long long>(replies), static_cast<unsigned long long>(bytes), m_failures);
    // A single failure makes the exit status 1; run() keeps 2 for a failed wait.
    return m_failures == 0 ? 0 : 1;
}
