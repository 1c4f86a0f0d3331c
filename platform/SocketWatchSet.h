#pragma once

#include <QPointer>

#include <cstdint>
#include <unordered_map>

class QSocketNotifier;
class SocketWatch;

// The epoll set of a thread's SocketWatches, watched by the event loop through one QSocketNotifier.
class SocketWatchSet {
public:
    static SocketWatchSet& forThisThread();

    SocketWatchSet();
    ~SocketWatchSet();
    SocketWatchSet(const SocketWatchSet&) = delete;
    SocketWatchSet& operator=(const SocketWatchSet&) = delete;

    std::uint64_t add(SocketWatch* watch);
    void remove(std::uint64_t id);
    // Sets the events of a watch's descriptor: none takes it out of the set, lest a hang-up that nobody
    // watches keep the set ready for ever.
    void update(SocketWatch& watch);

private:
    void dispatch();
    void watchSet();

    int m_epoll;
    std::uint64_t m_nextId = 1;
    // By id, not by descriptor: a callback may end a watch whose readiness is still to be told in the same
    // batch, and its descriptor's number may already be another's.
    std::unordered_map<std::uint64_t, SocketWatch*> m_watches;
    // Owned here; the application, when there is one on this thread, deletes it first at its end.
    QPointer<QSocketNotifier> m_notifier;
};
