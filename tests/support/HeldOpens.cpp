/*
 * Watches a folder with fanotify permission events, where an open blocks until a response is
 * written. One thread polls the watch and a stop signal, notes each file and answers; the first
 * open can be parked in `m_held` until letFirstGo(). The mutex guards the list, the flag and the
 * parked descriptor, which that thread shares with the test.
 */
#include "HeldOpens.h"

#include "TestSupport.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

HeldOpens::HeldOpens(const QString& folder, bool holdFirst, std::function<void(const Opened&)> atEachOpen)
    : m_holdFirst(holdFirst)
    , m_atEachOpen(std::move(atEachOpen)) {
    // Permission events need a content class.
    m_watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    m_stop = eventfd(0, EFD_CLOEXEC);
    // FAN_EVENT_ON_CHILD covers the files directly in the folder, not those in its subfolders.
    if (m_watch < 0 || m_stop < 0 ||
        fanotify_mark(m_watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                      QFile::encodeName(folder).constData()) != 0) {
        m_failure = "cannot hold the opens of a folder: " + qt_error_string(errno);
        return;
    }
    m_thread = std::thread([this] { answer(); });
}

HeldOpens::~HeldOpens() {
    if (m_thread.joinable()) {
        // The thread ends first, so that it no longer uses the watch. letFirstGo() still writes
        // its answer there, so it has to come before the close.
        eventfd_write(m_stop, 1);
        m_thread.join();
    }
    letFirstGo();
    // Opens still waiting go on once the watch is closed.
    if (m_watch >= 0)
        close(m_watch);
    if (m_stop >= 0)
        close(m_stop);
}

bool HeldOpens::waitForFirst() {
    std::unique_lock lock(m_mutex);
    return m_firstCame.wait_for(lock, std::chrono::milliseconds(TestSupport::patienceMs),
                                [this] { return !m_opened.empty(); });
}

void HeldOpens::letFirstGo() {
    const std::lock_guard lock(m_mutex);
    // Also covers a first open that has yet to come: it will not be held then.
    m_holdFirst = false;
    if (m_held >= 0)
        allow(std::exchange(m_held, -1));
}

std::vector<HeldOpens::Opened> HeldOpens::opened() {
    const std::lock_guard lock(m_mutex);
    return m_opened;
}

void HeldOpens::answer() {
    pollfd waits[] = {{m_watch, POLLIN, 0}, {m_stop, POLLIN, 0}};
    alignas(fanotify_event_metadata) char buffer[4096];
    while (!(waits[1].revents & POLLIN)) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        // One read can bring several events. A length of 0 or -1 fails FAN_EVENT_OK, which skips
        // the loop.
        ssize_t length = (waits[0].revents & POLLIN) ? read(m_watch, buffer, sizeof buffer) : 0;
        for (auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
             FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
            struct stat status {};
            char path[PATH_MAX];
            const ssize_t pathLength =
                readlink(("/proc/self/fd/" + std::to_string(event->fd)).c_str(), path, sizeof path);
            // readlink() does not terminate the path, so its length is needed. "/tmp/x/a.json" is
            // noted as "a.json".
            const bool looked = fstat(event->fd, &status) == 0 && pathLength > 0;
            const Opened opened{looked ? QFile::decodeName(QByteArray(path, pathLength)).section('/', -1)
                                       : QString(),
                                status.st_mode & 07777, event->pid};
            // Called without the mutex, so the function may use opened() or letFirstGo(). It must
            // not open a file in the folder, as that open would wait for this very thread.
            if (looked && m_atEachOpen)
                m_atEachOpen(opened);
            const std::lock_guard lock(m_mutex);
            if (looked)
                m_opened.push_back(opened);
            // The exchange clears the flag, so only one open is parked. Its descriptor stays open,
            // as the later answer names the event by it.
            if (std::exchange(m_holdFirst, false))
                m_held = event->fd;
            else
                allow(event->fd);
            m_firstCame.notify_all();
        }
    }
}

void HeldOpens::allow(int opened) {
    const fanotify_response allowed{opened, FAN_ALLOW};
    (void)!write(m_watch, &allowed, sizeof allowed);
    // Closed after the answer, which needs the number to be valid still.
    close(opened);
}
