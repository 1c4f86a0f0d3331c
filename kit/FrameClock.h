#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

// One timer for every animation of the same frame interval: a hundred spinners in the sidebar wake the
// program once a frame, not a hundred times. The clock runs while it has listeners.
class FrameClock : public QObject {
    Q_OBJECT

public:
    // The application's clock of this interval, made on first use and deleted with the application.
    static FrameClock& forInterval(int milliseconds);

    int interval() const { return m_timer.interval(); }
    void add(QObject* listener, std::function<void()> tick);
    void remove(QObject* listener);
    bool has(const QObject* listener) const;

private:
    struct Listener {
        QObject* object;
        std::function<void()> tick;
    };

    FrameClock(int milliseconds, QObject* parent);
    void fire();
    void dropRemoved();

    QTimer m_timer;
    std::vector<Listener> m_listeners;
    bool m_firing = false;
};
