#include "connection/PacketTimeout.h"

#include <algorithm>
#include <cmath>
#include <limits>

PacketTimeout::PacketTimeout(std::function<void()> expired) : m_expired(std::move(expired)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { fired(); });
}

std::chrono::milliseconds PacketTimeout::interval(double seconds) {
    const double milliseconds = std::ceil(seconds * 1000);
    return std::chrono::milliseconds(qint64(std::min(milliseconds, double(std::numeric_limits<int>::max()))));
}

void PacketTimeout::start(double seconds) {
    m_pending = seconds >= 0;
    if (!m_pending)
        return;
    const std::chrono::milliseconds wait = interval(seconds);
    m_deadline = QDeadlineTimer(wait, Qt::PreciseTimer);
    if (!m_timer.isActive() || m_deadline < m_firesAt)
        arm(wait);
}

void PacketTimeout::finish() {
    m_pending = false;
}

void PacketTimeout::cancel() {
    m_pending = false;
    m_timer.stop();
}

void PacketTimeout::arm(std::chrono::milliseconds interval) {
    m_firesAt = QDeadlineTimer(interval, Qt::PreciseTimer);
    m_timer.start(interval);
}

void PacketTimeout::fired() {
    if (!m_pending)
        return;
    const qint64 remaining = m_deadline.remainingTimeNSecs();
    if (remaining > 0) {
        arm(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(remaining)));
        return;
    }
    m_pending = false;
    m_expired();
}
