#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class ServerCore;

// How long a session went without fresh data: a short timer notes each new identifier that the agent
// announces for the live processor figures, which a session asks for every two seconds.
class FetchProbe : public QObject {
public:
    explicit FetchProbe(const ServerCore& server,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    void start();
    void stop();
    // The longest time from one fresh identifier to the next, or to the stop, counted from the first;
    // negative when none came.
    std::chrono::milliseconds longestWait() const;
    int updates() const { return m_updates; }

private:
    void tick();

    const ServerCore& m_server;
    QTimer m_timer;
    QElapsedTimer m_sinceUpdate;
    double m_identifier = 0;
    int m_updates = 0;
    std::chrono::milliseconds m_longest{0};
};
