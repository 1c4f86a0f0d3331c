#include "platform/ReplacingFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An ordinary user gives a file made without a name one through /proc.
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// How the system says that a file system makes no file without a name (NFS, many FUSE file systems).
bool unnamedFilesRefused(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Held as long as the file is open: a cleaner of leftovers leaves a locked file alone. Where the file system
// takes no locks, the cleaner goes by the file's age.
void lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

} // namespace

ReplacingFile::ReplacingFile(int folder, QByteArray name) : m_folder(folder), m_name(std::move(name)) {}

ReplacingFile::~ReplacingFile() {
    if (!m_temporary.isEmpty())
        ::unlinkat(m_folder, m_temporary.constData(), 0);
}

const QRegularExpression& ReplacingFile::temporaryName() {
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[0-9a-f]{8}$"));
    return pattern;
}

template <typename Make> bool ReplacingFile::makeNamed(Make make) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name =
            '.' + m_name + '.' +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        if (make(name)) {
            m_temporary = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFile::makeLocked(const QByteArray& name, mode_t mode) {
    m_file.reset(::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!m_file.isOpen())
        return false;
    lock(m_file.fd());
    // A cleaner of leftovers that locked it first has removed it: another name, as for one taken.
    struct stat made;
    if (::fstat(m_file.fd(), &made) == 0 && made.st_nlink == 0) {
        errno = EEXIST;
        return false;
    }
    return true;
}

bool ReplacingFile::open() {
    struct stat replaced;
    const bool replacing = ::fstatat(m_folder, m_name.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(replaced.st_mode);
    // Closed to others until it has the old file's mode: whoever opened it before would read all that is
    // written to it after.
    const mode_t mode = replacing ? 0600 : 0666;
    if (canNameUnnamedFiles()) {
        m_file.reset(::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!m_file.isOpen() && !unnamedFilesRefused(errno))
            return false;
    }
    if (m_file.isOpen())
        lock(m_file.fd());
    else if (!makeNamed([&](const QByteArray& name) { return makeLocked(name, mode); }))
        return false;
    if (replacing)
        ::fchmod(m_file.fd(), replaced.st_mode & 07777);
    return true;
}

bool ReplacingFile::replace(bool sync, struct stat* status) {
    if ((sync && ::fdatasync(fd()) != 0) || ::fstat(fd(), status) != 0)
        return false;
    // A rename cannot take a file without a name: it gets one for the moment between.
    if (m_temporary.isEmpty()) {
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(fd());
        if (!makeNamed([&](const QByteArray& name) {
                return ::linkat(AT_FDCWD, unnamed.constData(), m_folder, name.constData(),
                                AT_SYMLINK_FOLLOW) == 0;
            }))
            return false;
    }
    // Some file systems (NFS) report a failed write only when the file is closed. A copy of the descriptor
    // is closed, and the file keeps its lock until it is in its place.
    FileDescriptor copy(::fcntl(fd(), F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen() || !copy.close() ||
        ::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0)
        return false;
    m_temporary.clear();
    return true;
}
