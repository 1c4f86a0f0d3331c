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
    // The same, each firing put off to the next tick of a grid that all timers share (ticks counted from the
    // clock's epoch): the timers of many servers due within one tick then cost one pass of the event loop,
    // not one each. The period still counts from the due times, not from the ticks.
    void startRepeatingOnGrid(Clock::duration interval, Clock::duration tick);
    void stop();
    bool isActive() const { return m_slot != notScheduled; }
    // When it is due next (on a grid, it fires at the tick that follows); meaningful while active.
    Clock::time_point due() const { return m_due; }

private:
    friend class TimerScheduler;
    void schedule(Clock::time_point due);
    // The first tick of the grid at or after the due time; the due time itself without a grid.
    Clock::time_point nextTick(Clock::time_point due) const;
    // Called by the scheduler, the entry already removed.
    void expire();

    static constexpr std::size_t notScheduled = std::size_t(-1);

    std::function<void()> m_expired;
    // Where the scheduler keeps it, while scheduled.
    std::size_t m_slot = notScheduled;
    Clock::time_point m_due;
    Clock::duration m_period{0};
    Clock::duration m_tick{0};
};
