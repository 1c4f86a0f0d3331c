#pragma once

#include "HeldBytes.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A file held as a hung network file system holds it: a write into it waits, on a thread of its own, for a
// page of what it writes that is not there yet (see `HeldBytes`), and holds the file's lock meanwhile, so
// that a rename over the file waits too, holding its folder. It ends when released, or when the tests'
// patience is over, should the test itself be stuck behind it.
class HeldFile {
public:
    explicit HeldFile(const QString& path);
    // Releases it.
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Empty while the file is held; otherwise why it could not be.
    const QString& failure() const { return m_failure; }
    bool wasReleased() const { return m_released; }
    void release();

private:
    QString m_failure;
    HeldBytes m_written{QByteArray(1, '\0')};
    int m_file = -1;
    std::thread m_writer;
    std::thread m_patience;
    std::mutex m_mutex;
    std::condition_variable m_releasing;
    std::atomic<bool> m_released = false;
};
