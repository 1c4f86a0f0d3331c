/*
 * Polls the identifier of the "cpu" collector and times the gaps between its changes;
 * m_sinceUpdate restarts at each new one.
 */
#include "FetchProbe.h"

#include "connection/ServerCore.h"

#include <algorithm>

FetchProbe::FetchProbe(const ServerCore& server, std::chrono::milliseconds interval) : m_server(server) {
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, this, &FetchProbe::tick);
}

void FetchProbe::start() {
    m_timer.start();
}

void FetchProbe::stop() {
    m_timer.stop();
    // The last tick may still find a new identifier; the silence after it then counts as a wait
    // too.
    tick();
    if (m_updates > 0)
        m_longest = std::max(m_longest, std::chrono::milliseconds(m_sinceUpdate.elapsed()));
}

std::chrono::milliseconds FetchProbe::longestWait() const {
    return m_updates > 0 ? m_longest : std::chrono::milliseconds(-1);
}

void FetchProbe::tick() {
    const auto cpu = m_server.statCollectors().find(QStringLiteral("cpu"));
    // Zero also stands for a missing collector, and is not counted as an update.
    const double identifier = cpu != m_server.statCollectors().end() ? cpu->second->idForInterval(0) : 0;
    if (identifier == m_identifier || identifier == 0)
        return;
    m_identifier = identifier;
    // The first identifier only starts the clock.
    if (m_updates++ > 0)
        m_longest = std::max(m_longest, std::chrono::milliseconds(m_sinceUpdate.elapsed()));
    m_sinceUpdate.start();
}
