/*
 * Keeps the timers in one vector, in the order they were registered, and does all its work inside
 * processEvents: posted events first, then the zero-delay timers. The posted flag is the only
 * state another thread may touch, through wakeUp; it decides the return value, by which a caller
 * such as FuzzEnvironment::settle knows when to stop.
 */
#include "FuzzEventDispatcher.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>

bool FuzzEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    emit awake();
    // The flag is taken before the events are sent. A handler that posts again sets it anew and
    // the next pass counts as busy; clearing it afterwards would lose that wake-up.
    const bool posted = m_posted.exchange(false);
    QCoreApplication::sendPostedEvents();
    if (!(flags & QEventLoop::X11ExcludeTimers))
        activateZeroTimers();
    // As Qt's own dispatchers count them: a zero-delay timer does not make the pass a busy one.
    return posted;
}

void FuzzEventDispatcher::activateZeroTimers() {
    // A copy, because a timer's handler may register or remove timers and so invalidate iterators
    // into m_timers.
    std::vector<Timer> due;
    std::copy_if(m_timers.begin(), m_timers.end(), std::back_inserter(due),
                 [](const Timer& timer) { return timer.interval == 0; });
    for (const Timer& fired : due) {
        // An earlier timer's work may have stopped this one, and may have started another with its number.
        const auto timer = std::find_if(m_timers.begin(), m_timers.end(), [&fired](const Timer& t) {
            return t.id == fired.id && t.registration == fired.registration;
        });
        if (timer == m_timers.end())
            continue;
        QTimerEvent event(fired.id);
        QCoreApplication::sendEvent(fired.object, &event);
    }
}

void FuzzEventDispatcher::registerSocketNotifier(QSocketNotifier*) {}

void FuzzEventDispatcher::unregisterSocketNotifier(QSocketNotifier*) {}

void FuzzEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                        QObject* object) {
    // The number counts up and is not reused, whereas Qt may hand out a timer id again.
    m_timers.push_back({timerId, ++m_registrations, interval, timerType, object});
}

bool FuzzEventDispatcher::unregisterTimer(int timerId) {
    return std::erase_if(m_timers, [timerId](const Timer& timer) { return timer.id == timerId; }) > 0;
}

bool FuzzEventDispatcher::unregisterTimers(QObject* object) {
    return std::erase_if(m_timers, [object](const Timer& timer) { return timer.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> FuzzEventDispatcher::registeredTimers(QObject* object) const {
    QList<TimerInfo> timers;
    for (const Timer& timer : m_timers) {
        if (timer.object == object)
            timers.append(TimerInfo(timer.id, int(timer.interval), timer.type));
    }
    return timers;
}

int FuzzEventDispatcher::remainingTime(int timerId) {
    const auto timer =
        std::find_if(m_timers.begin(), m_timers.end(), [timerId](const Timer& t) { return t.id == timerId; });
    // With time standing still, the whole interval always remains; -1 stands for an unknown id.
    return timer == m_timers.end() ? -1 : int(timer->interval);
}
