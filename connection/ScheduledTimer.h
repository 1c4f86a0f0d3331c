#pragma once

#include "connection/TimerScheduler.h"

#include <chrono>
#include <cstddef>
#include <functional>

// A timer of the connection's schedule, kept by the thread's TimerScheduler instead of Qt's timer list: a
// watched server has several at once, and starting one costs at most a logarithm of the timers waiting. Due
// times are exact to the nanosecond of the steady clock; the callback runs on the event loop, on a pass
// after the start (an interval of zero: the next pass).
class ScheduledTimer {
public:
    using Clock = TimerScheduler::Clock;

    explicit ScheduledTimer(std::function<void()> expired = {});
    ~ScheduledTimer();
    ScheduledTimer(const ScheduledTimer&) = delete;
    ScheduledTimer& operator=(const ScheduledTimer&) = delete;

    // What runs when it fires; the timer may be stopped, restarted or destroyed from there.
    void setCallback(std::function<void()> expired) { m_expired = std::move(expired); }
    // Once, after the interval; restarts a timer that is active.
    void start(Clock::duration interval);
    // Once, at that time (one already past: on the next pass).
    void startAt(Clock::time_point due);
    // Every interval from now, each due time counted from the one before so that the period does not drift.
    void startRepeating(Clock::duration interval);
    void stop();
    bool isActive() const { return m_slot != notScheduled; }
    // When it fires next; meaningful while active.
    Clock::time_point due() const { return m_due; }

private:
    friend class TimerScheduler;
    void schedule(Clock::time_point due);
    // Called by the scheduler, the entry already removed.
    void expire();

    static constexpr std::size_t notScheduled = std::size_t(-1);

    std::function<void()> m_expired;
    // Where the scheduler keeps it, while scheduled.
    std::size_t m_slot = notScheduled;
    Clock::time_point m_due;
    Clock::duration m_period{0};
};
