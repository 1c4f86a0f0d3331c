#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <vector>

class ScheduledTimer;

// The one Qt timer behind all the ScheduledTimers of a thread. Qt keeps its timers in a list sorted by
// linear insertion, so that a timer per server makes each start cost more with every server watched; here
// due times wait in a binary heap, and Qt holds a single timer armed for the earliest one. The heap is one
// block of memory: most starts are due later than most of what waits and stop at once near its leaves.
class TimerScheduler {
public:
    using Clock = std::chrono::steady_clock;

    static TimerScheduler& forThisThread();

    TimerScheduler() = default;
    ~TimerScheduler();
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // For a timer that is not scheduled.
    void add(Clock::time_point due, ScheduledTimer* timer);
    // For a timer that is scheduled.
    void remove(ScheduledTimer* timer);

private:
    // Due time, then the order of starting: timers due at once fire in the order they were started.
    struct Entry {
        Clock::time_point due;
        quint64 order;
        ScheduledTimer* timer;
        bool operator<(const Entry& other) const {
            return due < other.due || (due == other.due && order < other.order);
        }
    };

    void removeAt(std::size_t slot);
    // Puts the entry in the slot and tells its timer where it is.
    void place(std::size_t slot, const Entry& entry);
    void siftUp(std::size_t slot, const Entry& entry);
    void siftDown(std::size_t slot, const Entry& entry);
    void armFor(Clock::time_point due);
    void fire();

    // Each entry is due no earlier than its parent's, slot (i - 1) / 2.
    std::vector<Entry> m_heap;
    quint64 m_started = 0;
    // Owned here; the application, when there is one on this thread, deletes it first at its end.
    QPointer<QTimer> m_timer;
    Clock::time_point m_armedFor;
};
