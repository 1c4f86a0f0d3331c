#include "platform/ReplacingFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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

bool ReplacingFile::open() {
    struct stat replaced;
    const bool replacing = ::fstatat(m_folder, m_name.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(replaced.st_mode);
    // Closed to others until it has the old file's mode: whoever opened it before would read all that is
    // written to it after.
    const mode_t mode = replacing ? 0600 : 0666;
    int fd = -1;
    if (canNameUnnamedFiles()) {
        fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && !unnamedFilesRefused(errno))
            return false;
    }
    if (fd < 0 && !makeNamed([&](const QByteArray& name) {
            fd = ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return fd >= 0;
        }))
        return false;
    m_file.reset(fd);
    if (replacing)
        ::fchmod(fd, replaced.st_mode & 07777);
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
    // Some file systems (NFS) report a failed write only when the file is closed.
    if (!m_file.close() || ::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0)
        return false;
    m_temporary.clear();
    return true;
}
