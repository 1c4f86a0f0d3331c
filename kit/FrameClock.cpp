#include "kit/FrameClock.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <map>

FrameClock& FrameClock::forInterval(int milliseconds) {
    static std::map<int, QPointer<FrameClock>> clocks;
    QPointer<FrameClock>& clock = clocks[milliseconds];
    if (!clock)
        clock = new FrameClock(milliseconds, QCoreApplication::instance());
    return *clock;
}

FrameClock::FrameClock(int milliseconds, QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(milliseconds);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::fire);
}

void FrameClock::add(QObject* listener, std::function<void()> tick) {
    if (has(listener))
        return;
    m_listeners.push_back({listener, std::move(tick)});
    if (!m_timer.isActive())
        m_timer.start();
}

void FrameClock::remove(QObject* listener) {
    for (Listener& entry : m_listeners) {
        if (entry.object == listener)
            entry.object = nullptr;
    }
    // During a tick the loop over the listeners drops the empty entries once it is done.
    if (!m_firing)
        dropRemoved();
}

bool FrameClock::has(const QObject* listener) const {
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [listener](const Listener& entry) { return entry.object == listener; });
}

void FrameClock::fire() {
    // A tick may stop its own or another animation, or start one that waits for the next tick.
    m_firing = true;
    const size_t count = m_listeners.size();
    for (size_t index = 0; index < count; ++index) {
        // A copy: a listener added by the tick may move the list.
        if (m_listeners[index].object)
            std::function<void()>(m_listeners[index].tick)();
    }
    m_firing = false;
    dropRemoved();
}

void FrameClock::dropRemoved() {
    std::erase_if(m_listeners, [](const Listener& entry) { return entry.object == nullptr; });
    if (m_listeners.empty())
        m_timer.stop();
}
