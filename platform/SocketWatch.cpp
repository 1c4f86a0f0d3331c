/*
 * Keeps which directions of a socket are wanted and passes each real change to the thread's shared
 * set, which makes one epoll registration of both.
 */
#include "platform/SocketWatch.h"

#include "platform/SocketWatchSet.h"

SocketWatch::SocketWatch(int descriptor, std::function<void()> readable, std::function<void()> writable)
    : m_set(SocketWatchSet::forThisThread())
    , m_descriptor(descriptor)
    , m_id(m_set.add(this))
    , m_readable(std::move(readable))
    , m_writable(std::move(writable)) {}

SocketWatch::~SocketWatch() {
    // With both directions off, update() takes the descriptor out of epoll before its id goes.
    m_read = false;
    m_write = false;
    m_set.update(*this);
    m_set.remove(m_id);
}

void SocketWatch::setReadWatched(bool watched) {
    if (m_read == watched)
        return;
    m_read = watched;
    m_set.update(*this);
}

void SocketWatch::setWriteWatched(bool watched) {
    if (m_write == watched)
        return;
    m_write = watched;
    m_set.update(*this);
}
