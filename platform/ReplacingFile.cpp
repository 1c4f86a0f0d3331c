#include "platform/ReplacingFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <linux/limits.h>
#include <optional>
#include <sys/file.h>
#include <sys/xattr.h>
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

// Where the system keeps a file's access ACL.
const char* const accessAcl = "system.posix_acl_access";

// The system says so of a file without an ACL, or on a file system that takes none.
bool noAcl(int error) {
    return error == ENODATA || error == EOPNOTSUPP;
}

// The access ACL of the file open as that descriptor (O_PATH will do), empty where it has none; nothing with
// errno.
std::optional<QByteArray> accessAclOf(int file) {
    QByteArray acl(XATTR_SIZE_MAX, Qt::Uninitialized);
    const ssize_t size = ::getxattr(("/proc/self/fd/" + QByteArray::number(file)).constData(), accessAcl,
                                    acl.data(), size_t(acl.size()));
    if (size >= 0)
        return acl.left(qsizetype(size));
    return noAcl(errno) ? std::make_optional(QByteArray()) : std::nullopt;
}

// Gives the new file, open to its owner alone until now, the old one's group, then its access ACL, then its
// mode, so that it is never more open than the old one: the mode's group bits are for the old one's group
// and, with an ACL, let its entries through. The ACL inherited from the folder goes. Where the owner may not
// give it the old one's group, it gets no group permissions and no ACL. False with errno.
bool giveAccess(int file, const struct stat& old, const QByteArray& acl) {
    const bool grouped = ::fchown(file, uid_t(-1), old.st_gid) == 0;
    const bool withAcl = grouped && !acl.isEmpty();
    if (withAcl ? ::fsetxattr(file, accessAcl, acl.constData(), size_t(acl.size()), 0) != 0
                : ::fremovexattr(file, accessAcl) != 0 && !noAcl(errno))
        return false;
    return ::fchmod(file, old.st_mode & (grouped ? 07777 : 07707)) == 0;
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
    // Its mode, group and ACL all of the one file opened, whatever comes to its name meanwhile.
    const FileDescriptor old(::openat(m_folder, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat replaced;
    const bool replacing = old.isOpen() && ::fstat(old.fd(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    const std::optional<QByteArray> acl = replacing ? accessAclOf(old.fd()) : QByteArray();
    if (!acl)
        return false;
    // Closed to others until it has the old file's access: whoever opened it before would read all that is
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
    return !replacing || giveAccess(m_file.fd(), replaced, *acl);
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
