/*
 * Holds one deadline for the packet in progress and lets the timer's firing judge it: start() may
 * leave an earlier firing armed, and fired() then re-arms for the stored deadline.
 */
#include "connection/PacketTimeout.h"

#include <algorithm>
#include <cmath>
#include <limits>

PacketTimeout::PacketTimeout(std::function<void()> expired)
    : m_timer([this] { fired(); })
    , m_expired(std::move(expired)) {}

std::chrono::milliseconds PacketTimeout::interval(double seconds) {
    // Rounded up, so 0.0004 s waits 1 ms instead of 0.
    const double milliseconds = std::ceil(seconds * 1000);
    return std::chrono::milliseconds(qint64(std::min(milliseconds, double(std::numeric_limits<int>::max()))));
}

void PacketTimeout::start(double seconds) {
    m_pending = seconds >= 0;
    if (!m_pending)
        return;
    m_deadline = ScheduledTimer::Clock::now() + interval(seconds);
    if (!m_timer.isActive() || m_deadline < m_timer.due())
        m_timer.startAt(m_deadline);
}

void PacketTimeout::finish() {
    m_pending = false;
}

void PacketTimeout::cancel() {
    m_pending = false;
    m_timer.stop();
}

void PacketTimeout::fired() {
    if (!m_pending)
        return;
    if (m_deadline > ScheduledTimer::Clock::now()) {
        m_timer.startAt(m_deadline);
        return;
    }
    // Cleared before the callback, so a start() made inside it stays in force.
    m_pending = false;
    m_expired();
}
