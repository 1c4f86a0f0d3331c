#pragma once

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>

#include <atomic>
#include <vector>

// The event dispatcher of a fuzz target's main thread: it delivers posted events and due timers, and never
// asks the system about anything. The targets' streams are fakes with no descriptor to watch, and a target
// passes the event loop after each step, so that a poll for each pass would be most of the loop's work.
class FuzzEventDispatcher : public QAbstractEventDispatcher {
public:
    FuzzEventDispatcher();

    // Never waits: what a pass would wait for is due or it is not.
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
        qint64 due;
    };

    // Fires each timer that is due, in the order of their due times; answers whether one that has a delay
    // fired.
    bool activateDueTimers();

    QElapsedTimer m_clock;
    std::vector<Timer> m_timers;
    quint64 m_registrations = 0;
    std::atomic<bool> m_posted = false;
};
