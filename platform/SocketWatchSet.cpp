/*
 * Gathers the sockets of one thread in an epoll set, whose own descriptor turns readable when a
 * member is ready. A watch first gets an id, and update() then registers its descriptor under that
 * id. The first registration creates the notifier, through which the event loop calls dispatch(),
 * and that finds each watch again by its id and runs its callbacks.
 */
#include "platform/SocketWatchSet.h"

#include "platform/SocketWatch.h"
#include "platform/ThreadApplication.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Readiness taken per pass of the loop; the rest stays in the set, ready, for the next pass.
constexpr int batchSize = 64;

} // namespace

SocketWatchSet& SocketWatchSet::forThisThread() {
    thread_local SocketWatchSet set;
    return set;
}

SocketWatchSet::SocketWatchSet() : m_epoll(epoll_create1(EPOLL_CLOEXEC)) {
    if (m_epoll < 0)
        qWarning("no epoll set for sockets: %s", std::strerror(errno));
}

SocketWatchSet::~SocketWatchSet() {
    // The pointer is null if the application has already deleted the notifier, and deleting null
    // does nothing. The notifier goes before the descriptor it watches is closed.
    delete m_notifier.data();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::uint64_t SocketWatchSet::add(SocketWatch* watch) {
    const std::uint64_t id = m_nextId++;
    m_watches.emplace(id, watch);
    return id;
}

void SocketWatchSet::remove(std::uint64_t id) {
    m_watches.erase(id);
}

void SocketWatchSet::update(SocketWatch& watch) {
    const unsigned events = (watch.m_read ? EPOLLIN : 0u) | (watch.m_write ? EPOLLOUT : 0u);
    if (events == 0) {
        if (watch.m_inSet)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, watch.m_descriptor, nullptr);
        watch.m_inSet = false;
        return;
    }
    epoll_event event{};
    event.events = events;
    event.data.u64 = watch.m_id;
    // Epoll refuses to add a descriptor it already holds or to modify one it lacks, so m_inSet
    // picks the operation. After a failed add it stays false, and the next change tries to add
    // again.
    if (epoll_ctl(m_epoll, watch.m_inSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, watch.m_descriptor, &event) != 0) {
        qWarning("socket %d not watched: %s", watch.m_descriptor, std::strerror(errno));
        return;
    }
    watch.m_inSet = true;
    watchSet();
}

void SocketWatchSet::watchSet() {
    if (m_notifier || m_epoll < 0)
        return;
    m_notifier =
        new QSocketNotifier(m_epoll, QSocketNotifier::Read, ThreadApplication::parentForThisThread());
    QObject::connect(m_notifier.data(), &QSocketNotifier::activated, m_notifier.data(),
                     [this] { dispatch(); });
}

void SocketWatchSet::dispatch() {
    epoll_event events[batchSize];
    // The zero timeout keeps this from blocking the event loop. A failure gives -1, and the loop
    // below does not run.
    const int ready = epoll_wait(m_epoll, events, batchSize, 0);
    for (int i = 0; i < ready; ++i) {
        const std::uint64_t id = events[i].data.u64;
        // Epoll reports errors and hang-ups even when they were not asked for.
        const bool failed = events[i].events & (EPOLLERR | EPOLLHUP);
        // Looked up before each call: the one before may have ended the watch. Each callback runs from a
        // copy, for it may destroy its own watch.
        auto entry = m_watches.find(id);
        if (entry != m_watches.end() && entry->second->m_read && (failed || events[i].events & EPOLLIN))
            std::function<void()>(entry->second->m_readable)();
        entry = m_watches.find(id);
        if (entry != m_watches.end() && entry->second->m_write && (failed || events[i].events & EPOLLOUT))
            std::function<void()>(entry->second->m_writable)();
    }
}
