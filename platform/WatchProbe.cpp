#include "platform/WatchProbe.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

WatchProbe::WatchProbe()
    : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    , m_openError(m_fd < 0 ? errno : 0) {}

WatchProbe::~WatchProbe() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int WatchProbe::error(const QString& path, quint32 events) {
    if (m_fd < 0)
        return m_openError;
    const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), events);
    if (watch < 0)
        return errno;
    ::inotify_rm_watch(m_fd, watch);
    // The removal queues an event: read, so that the queue never fills.
    char queued[sizeof(inotify_event) + NAME_MAX + 1];
    while (::read(m_fd, queued, sizeof queued) > 0) {
    }
    return 0;
}

QString WatchProbe::describe(int error) {
    // What the system says of it, "No space left on device", would send the user to the wrong place.
    return error == ENOSPC ? QStringLiteral("the system's limit of file watches is reached")
                           : qt_error_string(error);
}
