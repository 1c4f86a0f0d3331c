#include "connection/TimerScheduler.h"

#include "connection/ScheduledTimer.h"

#include <QCoreApplication>
#include <QThread>

#include <limits>

namespace {

using Milliseconds = std::chrono::milliseconds;

// Qt counts an interval in milliseconds of an int; a later due time is armed for as long and armed again.
Milliseconds waitUntil(TimerScheduler::Clock::time_point due) {
    const auto wait = std::chrono::ceil<Milliseconds>(due - TimerScheduler::Clock::now());
    return std::clamp(wait, Milliseconds(0), Milliseconds(std::numeric_limits<int>::max()));
}

} // namespace

TimerScheduler& TimerScheduler::forThisThread() {
    thread_local TimerScheduler scheduler;
    return scheduler;
}

TimerScheduler::~TimerScheduler() {
    for (const auto& [key, timer] : m_entries)
        timer->m_entry.reset();
    delete m_timer.data();
}

TimerScheduler::Entries::iterator TimerScheduler::add(Clock::time_point due, ScheduledTimer* timer,
                                                      Node node) {
    const Key key{due, m_started++};
    Entries::iterator entry;
    if (node) {
        node.key() = key;
        node.mapped() = timer;
        entry = m_entries.insert(std::move(node)).position;
    } else {
        entry = m_entries.emplace(key, timer).first;
    }
    if (entry == m_entries.begin() || !m_timer || !m_timer->isActive())
        armFor(due);
    return entry;
}

// The Qt timer is left armed: firing early finds nothing due and arms for what is.
TimerScheduler::Node TimerScheduler::remove(Entries::iterator entry) {
    return m_entries.extract(entry);
}

void TimerScheduler::armFor(Clock::time_point due) {
    if (!m_timer) {
        QCoreApplication* application = QCoreApplication::instance();
        const bool appThread = application && application->thread() == QThread::currentThread();
        m_timer = new QTimer(appThread ? application : nullptr);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.data(), &QTimer::timeout, m_timer.data(), [this] { fire(); });
    } else if (m_timer->isActive() && m_armedFor <= due) {
        // It fires first anyway, and fire() then arms for what is due: this saves a restart of the Qt timer
        // for each zero interval started behind another (two for each request).
        return;
    }
    m_armedFor = due;
    m_timer->start(waitUntil(due));
}

void TimerScheduler::fire() {
    const Clock::time_point now = Clock::now();
    // Timers started by the callbacks wait for a later pass, even with an interval of zero.
    const quint64 startedBefore = m_started;
    for (auto first = m_entries.begin();
         first != m_entries.end() && first->first.first <= now && first->first.second < startedBefore;
         first = m_entries.begin()) {
        ScheduledTimer* timer = first->second;
        timer->m_node = m_entries.extract(first);
        timer->m_entry.reset();
        // Armed for what remains, due already or not, so that a callback running an event loop of its own
        // (a modal dialog) does not hold the schedule.
        if (!m_entries.empty())
            armFor(m_entries.begin()->first.first);
        timer->expire();
    }
    if (m_entries.empty()) {
        m_timer->stop();
        return;
    }
    const Clock::time_point next = m_entries.begin()->first.first;
    // Armed for a timer that has fired since: armed again for the next.
    if (m_armedFor < next)
        m_timer->stop();
    armFor(next);
}
