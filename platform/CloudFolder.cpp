#include "platform/CloudFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcCloud, "orvix.cloud")

namespace {

const QString recordSuffix = QStringLiteral(".json");

CloudFileStamp stampOf(const struct stat& status) {
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            quint64(status.st_ino)};
}

// The stat of a regular file, following links; nothing for anything else.
std::optional<CloudFileStamp> stampOfFile(const QString& path) {
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return stampOf(status);
}

void logSkipped(const QString& path, const QString& reason) {
    qCWarning(lcCloud) << "Skipping the record file" << path << "that cannot be read:" << reason;
}

QString tooLarge() {
    return QStringLiteral("larger than %1 bytes").arg(CloudFolder::maximumRecordFileSize);
}

} // namespace

CloudFolder::CloudFolder(QString path) : m_path(std::move(path)) {}

bool CloudFolder::isValidRecordName(const QString& recordName) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,199}$"));
    return pattern.match(recordName).hasMatch();
}

QString CloudFolder::recordPath(const QString& recordName) const {
    return QDir(m_path).filePath(recordName + recordSuffix);
}

std::optional<CloudFolderEntry> CloudFolder::read(const QString& recordName) const {
    const QString path = recordPath(recordName);
    const std::optional<CloudFileStamp> stamp = stampOfFile(path);
    if (!stamp) {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        logSkipped(path, QStringLiteral("not a plain file"));
        return CloudFolderEntry();
    }
    return readFile(recordName, *stamp);
}

CloudFolderEntry CloudFolder::readFile(const QString& recordName, const CloudFileStamp& listed) const {
    const QString path = recordPath(recordName);
    QFile file(path);
    if (listed.size > maximumRecordFileSize || !file.open(QIODevice::ReadOnly)) {
        logSkipped(path, listed.size > maximumRecordFileSize ? tooLarge() : file.errorString());
        return {listed, {}};
    }
    // The file may have changed since it was listed: what was read is what the stamp tells.
    struct stat status;
    const CloudFileStamp stamp = ::fstat(file.handle(), &status) == 0 ? stampOf(status) : listed;
    const QByteArray bytes = stamp.size > maximumRecordFileSize ? QByteArray() : file.read(stamp.size + 1);
    if (stamp.size > maximumRecordFileSize || bytes.size() > stamp.size) {
        logSkipped(path, tooLarge());
        return {stamp, {}};
    }
    QString error;
    CloudRecord record = CloudRecord::fromJson(bytes, recordName, &error);
    if (record.isNull())
        logSkipped(path, error);
    return {stamp, std::move(record)};
}

CloudFolderContents CloudFolder::scan(const CloudFolderContents& previous) const {
    QStringList names;
    QDirIterator files(m_path, {"*" + recordSuffix}, QDir::Files);
    while (files.hasNext()) {
        const QString name = files.next().section('/', -1).chopped(recordSuffix.size());
        if (isValidRecordName(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());

    CloudFolderContents contents;
    int records = 0;
    qsizetype next = 0;
    for (; next < names.size() && records < maximumRecordCount; ++next) {
        const QString& name = names[next];
        const std::optional<CloudFileStamp> stamp = stampOfFile(recordPath(name));
        if (!stamp)
            continue;
        const auto known = previous.constFind(name);
        CloudFolderEntry entry =
            known != previous.cend() && known->stamp == *stamp ? *known : readFile(name, *stamp);
        if (!entry.record.isNull())
            ++records;
        contents.insert(contents.cend(), name, std::move(entry));
    }
    if (next < names.size())
        qCWarning(lcCloud).noquote() << names.size() - next << "record files of" << m_path
                                     << "beyond its first" << maximumRecordCount << "records are ignored";
    return contents;
}

std::optional<CloudFileStamp> CloudFolder::write(const CloudRecord& record, QString* error) const {
    const QByteArray bytes = record.toJson();
    QDir().mkpath(m_path);
    // Unbuffered, so that a failed write fails the save rather than putting a cut file in place.
    QSaveFile file(recordPath(record.recordName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        *error = file.errorString();
        return std::nullopt;
    }
    const std::optional<CloudFileStamp> stamp = stampOfFile(file.fileName());
    if (!stamp)
        *error = QStringLiteral("the record file went as soon as it was written");
    return stamp;
}
