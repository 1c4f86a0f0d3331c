#include "platform/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampOf(const struct stat& status) {
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            quint64(status.st_ino)};
}

// Closes the descriptor when it goes, unless it was closed by hand to see the error.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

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

// A name of its own beside the file, hidden, so that the rename stays within one file system.
int createTemporary(const QString& folder, const QString& name, QString& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = QStringLiteral("%1/.%2.%3")
                        .arg(folder, name)
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        const int fd =
            ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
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

// The file at the end of the path's links; the path itself when it is no link, the missing target of a
// dangling one. A rename over a link would replace the link, and the file it leads to would stay as it was.
std::optional<QString> linkedFile(const QString& path, QString* error) {
    QString file = path;
    // As many links as the system follows in one path.
    for (int followed = 0; followed <= 40; ++followed) {
        const QByteArray name = QFile::encodeName(file);
        struct stat status;
        if (::lstat(name.constData(), &status) != 0) {
            if (errno == ENOENT)
                return file;
            *error = qt_error_string(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode))
            return file;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            *error = qt_error_string(errno);
            return std::nullopt;
        }
        target.truncate(length);
        // Joined to the link's folder untidied: after a linked folder, ".." leads out of where it points.
        file = target.startsWith('/') ? QFile::decodeName(target)
                                      : QFileInfo(file).path() + '/' + QFile::decodeName(target);
    }
    *error = qt_error_string(ELOOP);
    return std::nullopt;
}

// Writes the bytes to the open file and closes it, on the disk first when synced; false with errno telling
// why, or cleared where the system said nothing.
bool writeOut(Descriptor& file, const QByteArray& bytes, bool sync, struct stat* status) {
    errno = 0;
    return writeAll(file.fd(), bytes) && (!sync || ::fdatasync(file.fd()) == 0) &&
           ::fstat(file.fd(), status) == 0 && file.close();
}

// Why the last step failed.
QString writeFailure() {
    return errno != 0 ? qt_error_string(errno) : QStringLiteral("nothing could be written");
}

// Writes the file's content anew where it is; its stamp, or nothing with errno telling why.
std::optional<FileStamp> rewrite(const QByteArray& name, const QByteArray& bytes, bool sync) {
    // Judged by what was opened: a rename may have put anything there since.
    Descriptor file(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (::ftruncate(file.fd(), 0) != 0 || !writeOut(file, bytes, sync, &status))
        return std::nullopt;
    return stampOf(status);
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
    const Descriptor file(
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
    const std::optional<QString> target = linkedFile(path, error);
    if (!target)
        return std::nullopt;
    const QString folder = QFileInfo(*target).absolutePath();
    std::error_code madeFolder;
    std::filesystem::create_directories(QFile::encodeName(folder).constData(), madeFolder);
    if (madeFolder) {
        *error = qt_error_string(madeFolder.value());
        return std::nullopt;
    }
    const QByteArray targetName = QFile::encodeName(*target);
    // A file the user made read-only is not the program's to replace, though its folder would let it.
    if (::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        *error = qt_error_string(errno);
        return std::nullopt;
    }
    QString temporary;
    Descriptor file(createTemporary(folder, QFileInfo(*target).fileName(), temporary));
    if (file.fd() < 0) {
        *error = qt_error_string(errno);
        return std::nullopt;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat replaced;
    const bool replaces = ::stat(targetName.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    if (replaces)
        ::fchmod(file.fd(), replaced.st_mode & 07777);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    struct stat status;
    if (!writeOut(file, bytes, sync, &status)) {
        *error = writeFailure();
        ::unlink(temporaryName.constData());
        return std::nullopt;
    }
    // The file's other names (hard links) would keep the old content after a rename: it is written in place,
    // and should that fail, the finished copy takes its place, whole though apart from them.
    if (replaces && replaced.st_nlink > 1) {
        if (const std::optional<FileStamp> stamp = rewrite(targetName, bytes, sync)) {
            ::unlink(temporaryName.constData());
            return stamp;
        }
        *error = writeFailure();
        ::rename(temporaryName.constData(), targetName.constData());
        return std::nullopt;
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        *error = qt_error_string(errno);
        ::unlink(temporaryName.constData());
        return std::nullopt;
    }
    return stampOf(status);
}
