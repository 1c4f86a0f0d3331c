#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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
    const QFileInfo link(path);
    const QFileInfo target(link.isSymLink() ? link.symLinkTarget() : path);
    const QString folder = target.absolutePath();
    QDir().mkpath(folder);
    QString temporary;
    Descriptor file(createTemporary(folder, target.fileName(), temporary));
    if (file.fd() < 0) {
        *error = qt_error_string(errno);
        return std::nullopt;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat status;
    if (::stat(QFile::encodeName(target.filePath()).constData(), &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(file.fd(), status.st_mode & 07777);
    errno = 0;
    const bool written = writeAll(file.fd(), bytes) && (!sync || ::fdatasync(file.fd()) == 0) &&
                         ::fstat(file.fd(), &status) == 0 && file.close() &&
                         ::rename(QFile::encodeName(temporary).constData(),
                                  QFile::encodeName(target.filePath()).constData()) == 0;
    if (!written) {
        *error = errno != 0 ? qt_error_string(errno) : QStringLiteral("nothing could be written");
        ::unlink(QFile::encodeName(temporary).constData());
        return std::nullopt;
    }
    return stampOf(status);
}
