#include "connection/ScheduledTimer.h"

ScheduledTimer::ScheduledTimer(std::function<void()> expired) : m_expired(std::move(expired)) {}

ScheduledTimer::~ScheduledTimer() {
    stop();
}

void ScheduledTimer::start(Clock::duration interval) {
    startAt(Clock::now() + interval);
}

void ScheduledTimer::startAt(Clock::time_point due) {
    m_period = Clock::duration::zero();
    m_tick = Clock::duration::zero();
    schedule(due);
}

void ScheduledTimer::startRepeating(Clock::duration interval) {
    startRepeatingOnGrid(interval, Clock::duration::zero());
}

void ScheduledTimer::startRepeatingOnGrid(Clock::duration interval, Clock::duration tick) {
    m_period = interval;
    m_tick = tick;
    schedule(Clock::now() + interval);
}

void ScheduledTimer::stop() {
    if (isActive())
        TimerScheduler::forThisThread().remove(this);
}

void ScheduledTimer::schedule(Clock::time_point due) {
    stop();
    m_due = due;
    TimerScheduler::forThisThread().add(nextTick(due), this);
}

ScheduledTimer::Clock::time_point ScheduledTimer::nextTick(Clock::time_point due) const {
    if (m_tick <= Clock::duration::zero())
        return due;
    const Clock::duration sinceEpoch = due.time_since_epoch();
    return Clock::time_point((sinceEpoch + m_tick - Clock::duration(1)) / m_tick * m_tick);
}

void ScheduledTimer::expire() {
    if (m_period > Clock::duration::zero()) {
        // Behind by more than a period (a busy loop): the next one counts from now, not a burst to catch up.
        const Clock::time_point now = Clock::now();
        schedule(m_due + m_period > now ? m_due + m_period : now + m_period);
    }
    // A copy: the callback may destroy this timer, and with it the function it runs in.
    const std::function<void()> expired = m_expired;
    if (expired)
        expired();
}
