#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <vector>

// The event dispatcher of a fuzz target's main thread: it delivers posted events and due timers, and never
// asks the system about anything. The targets' streams are fakes with no descriptor to watch, and a target
// passes the event loop after each step, so that a poll for each pass would be most of the loop's work.
// Its time stands still, so that an input runs the same way however loaded the machine: a zero-delay timer
// fires at every pass, one with a delay never (the targets bring about what a session would wait for).
class FuzzEventDispatcher : public QAbstractEventDispatcher {
public:
    // Never waits: a timer is due at every pass or never.
    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    // Something was posted to the thread: from any thread.
    void wakeUp() override { m_posted = true; }
    void interrupt() override {}

private:
    struct Timer {
        int id;
        quint64 registration;
        qint64 interval;
        Qt::TimerType type;
        QObject* object;
    };

    // Fires each zero-delay timer that was registered before the pass, in the order of registration.
    void activateZeroTimers();

    std::vector<Timer> m_timers;
    quint64 m_registrations = 0;
    std::atomic<bool> m_posted = false;
};
