/*
 * A blocked event loop cannot deliver the timer's tick, so the time since the last tick, less the
 * interval, shows how long it was held up.
 */
#include "EventLoopProbe.h"

#include <algorithm>

EventLoopProbe::EventLoopProbe(std::chrono::milliseconds interval) : m_interval(interval) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, this, &EventLoopProbe::tick);
}

void EventLoopProbe::start() {
    m_sinceTick.start();
    m_timer.start();
}

void EventLoopProbe::stop() {
    m_timer.stop();
}

// tick() keeps no wait under 100 ms, so a bound below 99 ms would leave some out.
int EventLoopProbe::blocksOver(std::chrono::milliseconds bound) const {
    return int(std::count_if(m_long.begin(), m_long.end(), [bound](auto wait) { return wait > bound; }));
}

void EventLoopProbe::tick() {
    // At an interval of 10 ms, a tick after 260 ms is 250 ms late.
    const std::chrono::milliseconds late = std::chrono::milliseconds(m_sinceTick.restart()) - m_interval;
    m_longest = std::max(m_longest, late);
    if (late >= std::chrono::milliseconds(100))
        m_long.push_back(late);
}
