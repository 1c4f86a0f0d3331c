/*
 * Keeps a file in the middle of a write whose source page is missing. One thread does the write, a
 * second one limits how long it may last. release() can come from the test, the destructor or that
 * second thread, and the first call does the work.
 */
#include "HeldFile.h"

#include "TestSupport.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

HeldFile::HeldFile(const QString& path) {
    if (!m_written.failure().isEmpty()) {
        m_failure = m_written.failure();
        return;
    }
    // Neither creates nor truncates, so the file must exist and keeps its content so far.
    m_file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (m_file < 0) {
        m_failure = "cannot open the file: " + qt_error_string(errno);
        return;
    }
    m_writer = std::thread([this] {
        const QByteArray bytes = m_written.bytes();
        (void)!write(m_file, bytes.constData(), size_t(bytes.size()));
    });
    m_patience = std::thread([this] {
        std::unique_lock lock(m_mutex);
        m_releasing.wait_for(lock, std::chrono::milliseconds(TestSupport::patienceMs),
                             [this] { return m_released.load(); });
        // release() locks the same mutex, which is not recursive.
        lock.unlock();
        release();
    });
    if (!m_written.waitForReader())
        m_failure = "the write did not wait for its page";
}

HeldFile::~HeldFile() {
    // Must come before the joins, as the writer sleeps until its page arrives; the descriptor is
    // closed once the writer is done with it.
    release();
    if (m_patience.joinable())
        m_patience.join();
    if (m_writer.joinable())
        m_writer.join();
    if (m_file >= 0)
        close(m_file);
}

void HeldFile::release() {
    const std::lock_guard lock(m_mutex);
    if (m_released.exchange(true))
        return;
    m_written.letGo();
    m_releasing.notify_all();
}
