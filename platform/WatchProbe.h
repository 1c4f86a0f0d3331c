#pragma once

#include <QString>

// Tells whether the system would set a file watch on a path now, and if not why, by setting one on an
// inotify instance of its own and taking it away at once. Qt's file watcher says why only by printing it, at
// every try.
class WatchProbe {
public:
    WatchProbe();
    ~WatchProbe();
    WatchProbe(const WatchProbe&) = delete;
    WatchProbe& operator=(const WatchProbe&) = delete;

    // 0 when a watch for those events can be set on the path now, otherwise the system's error number.
    int error(const QString& path, quint32 events);
    // The error in words that lead the user to its cause.
    static QString describe(int error);

private:
    int m_fd;
    int m_openError;
};
