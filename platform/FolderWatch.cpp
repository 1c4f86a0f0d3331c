/*
 * Turns inotify events for one folder into signals. The first watch() opens the descriptor and its
 * notifier, which calls read() when events wait; read() then empties the queue and reports the
 * gathered names once.
 */
#include "platform/FolderWatch.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr quint32 entryChanges =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr quint32 folderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {}

FolderWatch::~FolderWatch() {
    // The notifier goes before the descriptor it watches.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWatch::watch(const QString& path) {
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd < 0)
            return errno;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::read);
    }
    // Events still queued for the former folder carry its old number, so read() passes over them.
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, std::exchange(m_watch, -1));
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                  entryChanges | folderGone | IN_ONLYDIR);
    return m_watch >= 0 ? 0 : errno;
}

QString FolderWatch::describe(int error) {
    // What the system says of it, "No space left on device", would send the user to the wrong place.
    return error == ENOSPC ? QStringLiteral("the system's limit of file watches is reached")
                           : qt_error_string(error);
}

void FolderWatch::read() {
    alignas(inotify_event) char buffer[64 * 1024];
    QSet<QString> names;
    bool whole = false;
    ssize_t length;
    // The descriptor does not block, so an empty queue ends the loop with an error result instead
    // of a wait.
    while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The length counts the padding after the name: a 16-byte header with 16 bytes of name
            // moves on by 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // An overflow belongs to no watch and carries the number -1, so it is tested before
            // the numbers are compared.
            if (event->mask & IN_Q_OVERFLOW) {
                whole = true;
            } else if (event->wd == m_watch && (event->mask & folderGone)) {
                // The system has already removed this watch. After a mere rename it still exists,
                // so the number is kept for watch() to remove.
                if (event->mask & IN_IGNORED)
                    m_watch = -1;
                whole = true;
            } else if (event->wd == m_watch && event->len > 0) {
                names.insert(QFile::decodeName(event->name));
            }
        }
    }
    if (!names.isEmpty())
        emit entriesChanged(QStringList(names.begin(), names.end()));
    if (whole)
        emit lost();
}
