#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

// The opens of the files in a folder while one lives, each held until the file was looked at (fanotify's
// permission events): the file as it was made or found, before its opener could do anything to it. The first
// open may be held until it is let go, the others going on meanwhile; a function may act at each open before
// it goes on. Only real root may hold opens.
class HeldOpens {
public:
    struct Opened {
        QString name;
        mode_t mode;
        // The process that opened it.
        pid_t opener;
    };

    // The function is called on a thread of its own, once the file was looked at, and the open waits for it.
    HeldOpens(const QString& folder, bool holdFirst, std::function<void(const Opened&)> atEachOpen = {});
    // Lets every open go on.
    ~HeldOpens();
    HeldOpens(const HeldOpens&) = delete;
    HeldOpens& operator=(const HeldOpens&) = delete;

    // Empty while the opens are held; otherwise why they cannot be.
    const QString& failure() const { return m_failure; }
    // Whether the first open came within the tests' patience.
    bool waitForFirst();
    void letFirstGo();
    // The files opened until now, in order.
    std::vector<Opened> opened();

private:
    // Looks at each file opened and lets its open go on, the first excepted when held, until stopped.
    void answer();
    void allow(int opened);

    QString m_failure;
    int m_watch = -1;
    int m_stop = -1;
    std::mutex m_mutex;
    std::condition_variable m_firstCame;
    bool m_holdFirst;
    const std::function<void(const Opened&)> m_atEachOpen;
    // The first open while it is held.
    int m_held = -1;
    std::vector<Opened> m_opened;
    std::thread m_thread;
};
