#include "platform/ProfileFile.h"

#include "platform/FileDescriptor.h"
#include "platform/ReplacingFile.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampOf(const struct stat& status) {
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
            quint64(status.st_ino)};
}

ProfileFile::Reading failed(ProfileFile::Reading::Outcome outcome, QString error,
                            std::optional<FileStamp> stamp = std::nullopt) {
    return {outcome, {}, stamp, std::move(error)};
}

QString tooLarge(qint64 maximumSize) {
    return QStringLiteral("larger than %1 bytes").arg(maximumSize);
}

// Reads to the end or to one byte beyond the limit, whichever comes first; false on an error.
bool readUpTo(int fd, qint64 expected, qint64 maximumSize, QByteArray& bytes) {
    bytes.resize(qsizetype(std::min(expected, maximumSize) + 1));
    qsizetype done = 0;
    while (true) {
        if (done == bytes.size()) {
            // The file grew since its size was taken.
            if (done > maximumSize)
                return true;
            bytes.resize(qsizetype(maximumSize + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The path's folder and last name, as written: tidied, "link/.." would lose where the link leads.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// The file at the end of the path's links; the path itself when it is no link, the missing target of a
// dangling one. A rename over a link would replace the link, and the file it leads to would stay as it was.
std::optional<QByteArray> linkedFile(const QByteArray& path, QString* error) {
    QByteArray file = path;
    // As many links as the system follows in one path.
    for (int followed = 0; followed <= 40; ++followed) {
        struct stat status;
        if (::lstat(file.constData(), &status) != 0) {
            if (errno == ENOENT)
                return file;
            *error = qt_error_string(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode))
            return file;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(file.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            *error = qt_error_string(errno);
            return std::nullopt;
        }
        target.truncate(length);
        file = target.startsWith('/') ? target : folderOf(file) + '/' + target;
    }
    *error = qt_error_string(ELOOP);
    return std::nullopt;
}

// Why the last step failed.
QString writeFailure() {
    return errno != 0 ? qt_error_string(errno) : QStringLiteral("nothing could be written");
}

// How the system says that a file system takes no flags of renameat2 (NFS, many FUSE file systems).
bool renameFlagsRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether a save is writing the file open as that descriptor: a save holds its new file's lock until the file
// is in its place, a save cut off holds none. Nothing where the lock cannot tell: no file was opened, or its
// file system takes no locks. A shared lock, which a file open to read takes on NFS too, meets the save's.
std::optional<bool> isUnderWay(int fd) {
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        return false;
    if (errno == EWOULDBLOCK)
        return true;
    return std::nullopt;
}

// Removes the new file of a save of that name in the folder unless a save is writing it; plain files only.
void removeLeftover(int folder, const char* name) {
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // One that cannot be opened (unreadable to this user) is looked at by its name, and judged by its age.
    struct stat status;
    const int looked =
        file.isOpen() ? ::fstat(file.fd(), &status) : ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
    if (looked != 0 || !S_ISREG(status.st_mode))
        return;
    // Where the lock cannot tell, a file written in the last minute may be a save under way.
    const bool recent =
        status.st_mtim.tv_sec >= QDateTime::currentSecsSinceEpoch() - ProfileFile::leftoverAge.count();
    if (isUnderWay(file.fd()).value_or(recent))
        return;
    // Only while the name is still the file judged.
    struct stat named;
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev &&
        named.st_ino == status.st_ino)
        ::unlinkat(folder, name, 0);
}

} // namespace

std::optional<FileStamp> ProfileFile::stampAt(const QString& path) {
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

ProfileFile::Reading ProfileFile::read(const QString& path, qint64 maximumSize) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0)
        return failed(errno == ENOENT ? Reading::Missing : Reading::Unreadable, qt_error_string(errno));
    struct stat status;
    if (::fstat(file.fd(), &status) != 0)
        return failed(Reading::Unreadable, qt_error_string(errno));
    const FileStamp stamp = stampOf(status);
    if (!S_ISREG(status.st_mode))
        return failed(Reading::NotPlain, QStringLiteral("not a plain file"), stamp);
    if (status.st_size > maximumSize)
        return failed(Reading::TooLarge, tooLarge(maximumSize), stamp);
    Reading reading{Reading::Read, {}, stamp, {}};
    if (!readUpTo(file.fd(), status.st_size, maximumSize, reading.bytes))
        return failed(Reading::Unreadable, qt_error_string(errno), stamp);
    if (reading.bytes.size() > maximumSize)
        return failed(Reading::TooLarge, tooLarge(maximumSize), stamp);
    return reading;
}

std::optional<FileStamp> ProfileFile::write(const QString& path, const QByteArray& bytes, bool sync,
                                            QString* error) {
    const std::optional<QByteArray> target = linkedFile(QFile::encodeName(path), error);
    if (!target)
        return std::nullopt;
    // Made and opened as the system finds it: the new file is made where the old one is, and nothing
    // elsewhere.
    const QByteArray folderName = folderOf(*target);
    std::error_code madeFolder;
    std::filesystem::create_directories(folderName.constData(), madeFolder);
    if (madeFolder) {
        *error = qt_error_string(madeFolder.value());
        return std::nullopt;
    }
    const FileDescriptor folder(::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const QByteArray name = nameOf(*target);
    // A file the user made read-only is not the program's to replace, though its folder would let it.
    if (!folder.isOpen() ||
        (::faccessat(folder.fd(), name.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)) {
        *error = qt_error_string(errno);
        return std::nullopt;
    }
    ReplacingFile file(folder.fd(), name);
    struct stat status;
    errno = 0;
    if (!file.open() || !writeAll(file.fd(), bytes) || !file.replace(sync, &status)) {
        *error = writeFailure();
        return std::nullopt;
    }
    return stampOf(status);
}

void ProfileFile::removeLeftovers(const QString& folder, const std::function<bool(const QString&)>& isOurs) {
    // Listed through the folder opened, as the system finds it: tidied as text, the path may lead elsewhere.
    DIR* listing =
        ::fdopendir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const QRegularExpressionMatch leftover =
            ReplacingFile::temporaryName().match(QFile::decodeName(entry->d_name));
        if (leftover.hasMatch() && isOurs(leftover.captured(1)))
            removeLeftover(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
}

void ProfileFile::removeLeftoversOf(const QString& path) {
    QString error;
    const std::optional<QByteArray> target = linkedFile(QFile::encodeName(path), &error);
    if (!target)
        return;
    const QString name = QFile::decodeName(nameOf(*target));
    removeLeftovers(QFile::decodeName(folderOf(*target)),
                    [&](const QString& fileName) { return fileName == name; });
}

int ProfileFile::renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, fromName.constData(), AT_FDCWD, toName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!renameFlagsRefused(errno))
        return errno;
    // A second name refuses a taken name too; the first goes once the second is there.
    if (::link(fromName.constData(), toName.constData()) != 0)
        return errno;
    if (::unlink(fromName.constData()) != 0) {
        const int error = errno;
        ::unlink(toName.constData());
        return error;
    }
    return 0;
}
