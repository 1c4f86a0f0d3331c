#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

// How long the event loop went without running: a short timer notes how late each of its ticks came.
class EventLoopProbe : public QObject {
public:
    explicit EventLoopProbe(std::chrono::milliseconds interval = std::chrono::milliseconds(10));

    void start();
    void stop();
    // The longest wait beyond the interval between two ticks.
    std::chrono::milliseconds longestBlock() const { return m_longest; }
    // Waits beyond the interval longer than the bound.
    int blocksOver(std::chrono::milliseconds bound) const;

private:
    void tick();

    std::chrono::milliseconds m_interval;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    std::chrono::milliseconds m_longest{0};
    // Waits of 100 ms and more; few, as a sound loop has none.
    std::vector<std::chrono::milliseconds> m_long;
};
