#include "platform/EpollPoll.h"

#include <cerrno>
#include <cstdint>
#include <glib.h>
#include <poll.h>
#include <sys/epoll.h>
#include <vector>

namespace {

// An epoll set kept equal to the descriptors of each call's array, answering like poll().
class EpollSet {
public:
    EpollSet() : m_epoll(epoll_create1(EPOLL_CLOEXEC)) {}
    bool isValid() const { return m_epoll >= 0; }

    int poll(GPollFD* fds, guint count, gint timeout) {
        ++m_pass;
        gatherWanted(fds, count);
        dropAbsent();
        checkNumbersNowAndThen();
        bool answerAtOnce = false;
        for (guint i = 0; i < count; ++i) {
            if (fds[i].fd >= 0)
                answerAtOnce |= !update(fds[i].fd);
        }
        const int ready =
            epoll_wait(m_epoll, m_events.data(), int(m_events.size()), answerAtOnce ? 0 : timeout);
        if (ready < 0)
            return -1;
        for (int i = 0; i < ready; ++i) {
            Watch& watch = m_watches[m_events[i].data.fd];
            watch.ready = m_events[i].events;
            watch.readyPass = m_pass;
        }
        return answer(fds, count);
    }

private:
    // Stale: in the set or answered without it, to be checked again against the set.
    enum class State { Outside, Inside, Stale, AlwaysReady, Invalid };
    struct Watch {
        unsigned wanted = 0;
        unsigned registered = 0;
        unsigned ready = 0;
        std::uint64_t seenPass = 0;
        std::uint64_t readyPass = 0;
        State state = State::Outside;
    };

    // One descriptor can stand in the array several times (a read and a write notifier): it waits for the
    // union.
    void gatherWanted(const GPollFD* fds, guint count) {
        for (guint i = 0; i < count; ++i) {
            if (fds[i].fd < 0)
                continue;
            if (size_t(fds[i].fd) >= m_watches.size())
                m_watches.resize(size_t(fds[i].fd) + 1);
            Watch& watch = m_watches[fds[i].fd];
            if (watch.seenPass != m_pass) {
                watch.seenPass = m_pass;
                watch.wanted = 0;
            }
            watch.wanted |= fds[i].events & (POLLIN | POLLPRI | POLLOUT);
        }
    }

    void dropAbsent() {
        for (size_t i = 0; i < m_listed.size();) {
            const int fd = m_listed[i];
            Watch& watch = m_watches[fd];
            if (watch.seenPass == m_pass) {
                ++i;
                continue;
            }
            if (watch.state == State::Inside || watch.state == State::Stale)
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
            watch.state = State::Outside;
            m_listed[i] = m_listed.back();
            m_listed.pop_back();
        }
    }

    // A descriptor closed and its number given to a new file between two calls looks unchanged from here, but
    // the set dropped it with the old file: once a second every listed number is checked again.
    void checkNumbersNowAndThen() {
        const gint64 now = g_get_monotonic_time();
        if (now - m_lastCheck < G_USEC_PER_SEC)
            return;
        m_lastCheck = now;
        for (const int fd : m_listed)
            m_watches[fd].state = State::Stale;
    }

    // False when poll() would answer the descriptor at once, so the wait must not sleep.
    bool update(int fd) {
        Watch& watch = m_watches[fd];
        if (watch.state == State::Inside && watch.registered == watch.wanted)
            return true;
        if (watch.state == State::AlwaysReady || watch.state == State::Invalid)
            return false;
        epoll_event event{};
        event.events = watch.wanted;
        event.data.fd = fd;
        int result = -1;
        if (watch.state == State::Outside) {
            m_listed.push_back(fd);
            if (m_listed.size() > m_events.size())
                m_events.resize(m_listed.size());
            result = epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        } else {
            result = epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
            if (result < 0 && errno == ENOENT)
                result = epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        }
        if (result == 0) {
            watch.state = State::Inside;
            watch.registered = watch.wanted;
            return true;
        }
        // Regular files are always ready for poll(); a closed number is answered as invalid.
        watch.state = errno == EPERM ? State::AlwaysReady : State::Invalid;
        return false;
    }

    int answer(GPollFD* fds, guint count) const {
        int answered = 0;
        for (guint i = 0; i < count; ++i) {
            fds[i].revents = 0;
            if (fds[i].fd < 0)
                continue;
            const Watch& watch = m_watches[fds[i].fd];
            unsigned events = watch.readyPass == m_pass ? watch.ready : 0;
            if (watch.state == State::AlwaysReady)
                events = watch.wanted;
            else if (watch.state == State::Invalid)
                events = POLLNVAL;
            fds[i].revents = gushort(events & (fds[i].events | POLLERR | POLLHUP | POLLNVAL));
            answered += fds[i].revents != 0;
        }
        return answered;
    }

    int m_epoll;
    std::uint64_t m_pass = 0;
    gint64 m_lastCheck = 0;
    std::vector<Watch> m_watches;
    // Descriptors in the set, or answered without it.
    std::vector<int> m_listed;
    std::vector<epoll_event> m_events = std::vector<epoll_event>(16);
};

EpollSet* epollSet = nullptr;

gint epollPoll(GPollFD* fds, guint count, gint timeout) {
    return epollSet->poll(fds, count, timeout);
}

} // namespace

bool EpollPoll::install() {
    if (!epollSet) {
        auto* set = new EpollSet;
        if (!set->isValid()) {
            delete set;
            return false;
        }
        epollSet = set;
    }
    g_main_context_set_poll_func(g_main_context_default(), epollPoll);
    return true;
}
