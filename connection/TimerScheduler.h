#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>
#include <utility>

class ScheduledTimer;

// The one Qt timer behind all the ScheduledTimers of a thread. Qt keeps its timers in a list sorted by
// linear insertion, so that a timer per server makes each start cost more with every server watched; here
// a due time costs a logarithmic insertion, and Qt holds a single timer armed for the earliest one.
class TimerScheduler {
public:
    using Clock = std::chrono::steady_clock;
    // Due time, then the order of starting: timers due at once fire in the order they were started.
    using Key = std::pair<Clock::time_point, quint64>;
    using Entries = std::map<Key, ScheduledTimer*>;

    static TimerScheduler& forThisThread();

    TimerScheduler() = default;
    ~TimerScheduler();
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // A timer keeps its entry's node while it is not scheduled, so that starting it again allocates nothing.
    using Node = Entries::node_type;

    // Schedules the timer in `node`, or in a new node when that is empty.
    Entries::iterator add(Clock::time_point due, ScheduledTimer* timer, Node node);
    Node remove(Entries::iterator entry);

private:
    void armFor(Clock::time_point due);
    void fire();

    Entries m_entries;
    quint64 m_started = 0;
    // Owned here; the application, when there is one on this thread, deletes it first at its end.
    QPointer<QTimer> m_timer;
    Clock::time_point m_armedFor;
};
