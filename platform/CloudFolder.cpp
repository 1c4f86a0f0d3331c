#include "platform/CloudFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCloud, "orvix.cloud")

namespace {

const QString recordSuffix = QStringLiteral(".json");

void logSkipped(const QString& path, const QString& reason) {
    qCWarning(lcCloud) << "Skipping the record file" << path << "that cannot be read:" << reason;
}

} // namespace

CloudFolder::CloudFolder(QString path) : m_path(std::move(path)) {}

bool CloudFolder::isValidRecordName(const QString& recordName) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,199}$"));
    return pattern.match(recordName).hasMatch();
}

bool CloudFolder::isRecordFileName(const QString& fileName) {
    return fileName.endsWith(recordSuffix) && isValidRecordName(fileName.chopped(recordSuffix.size()));
}

QString CloudFolder::recordPath(const QString& recordName) const {
    return QDir(m_path).filePath(recordName + recordSuffix);
}

std::optional<CloudFolderEntry> CloudFolder::read(const QString& recordName) const {
    const ProfileFile::Reading reading = ProfileFile::read(recordPath(recordName), maximumRecordFileSize);
    if (reading.outcome == ProfileFile::Reading::Missing)
        return std::nullopt;
    return entryOf(recordName, reading, {});
}

CloudFolderEntry CloudFolder::entryOf(const QString& recordName, const ProfileFile::Reading& reading,
                                      const FileStamp& listed) const {
    const FileStamp stamp = reading.stamp.value_or(listed);
    if (reading.outcome != ProfileFile::Reading::Read) {
        logSkipped(recordPath(recordName), reading.error);
        return {stamp, {}};
    }
    QString error;
    CloudRecord record = CloudRecord::fromJson(reading.bytes, recordName, &error);
    if (record.isNull())
        logSkipped(recordPath(recordName), error);
    return {stamp, std::move(record)};
}

CloudFolderContents CloudFolder::scan(const CloudFolderContents& previous) {
    QStringList names;
    listRecordNames([&](const QString& name) { names.append(name); });
    std::sort(names.begin(), names.end());

    CloudFolderContents contents;
    int records = 0;
    qsizetype next = 0;
    for (; next < names.size() && records < maximumRecordCount; ++next) {
        const QString& name = names[next];
        const QString path = recordPath(name);
        const std::optional<FileStamp> stamp = ProfileFile::stampAt(path);
        if (!stamp)
            continue;
        const auto known = previous.constFind(name);
        CloudFolderEntry entry;
        if (known != previous.cend() && known->stamp == *stamp) {
            entry = *known;
        } else {
            const ProfileFile::Reading reading = ProfileFile::read(path, maximumRecordFileSize);
            if (reading.outcome == ProfileFile::Reading::Missing)
                continue;
            entry = entryOf(name, reading, *stamp);
        }
        if (!entry.record.isNull())
            ++records;
        contents.insert(contents.cend(), name, std::move(entry));
    }
    const qsizetype ignored = names.size() - next;
    if (ignored > 0 && ignored != m_ignored)
        qCWarning(lcCloud).noquote() << ignored << "record files of" << m_path << "beyond its first"
                                     << maximumRecordCount << "records are ignored";
    m_ignored = ignored;
    return contents;
}

std::optional<FileStamp> CloudFolder::write(const CloudRecord& record, QString* error) const {
    // Any other name may lead out of the folder.
    if (!isValidRecordName(record.recordName())) {
        *error = QStringLiteral("Invalid record name \"%1\"").arg(record.recordName());
        return std::nullopt;
    }
    QByteArray bytes = record.toJson();
    // Indented, a record that was read (and is written back changed) may take more than a record file holds.
    if (bytes.size() > maximumRecordFileSize)
        bytes = record.toJson(QJsonDocument::Compact);
    if (bytes.size() > maximumRecordFileSize) {
        *error = QStringLiteral("the record takes %1 bytes, more than the %2 of a record file")
                     .arg(bytes.size())
                     .arg(maximumRecordFileSize);
        return std::nullopt;
    }
    // Not synced: the file is a mirror of the settings, which bring it back should it be lost, and the
    // window's thread does not wait for the disk.
    return ProfileFile::write(recordPath(record.recordName()), bytes, false, error);
}

void CloudFolder::readBeyondCap(const CloudFolderContents& scanned,
                                const std::function<void(const CloudRecord&)>& visit) const {
    if (m_ignored == 0)
        return;
    // In the order listed: sorting would hold every name at once.
    listRecordNames([&](const QString& name) {
        if (scanned.contains(name))
            return;
        const ProfileFile::Reading reading = ProfileFile::read(recordPath(name), maximumRecordFileSize);
        QString error;
        if (reading.outcome == ProfileFile::Reading::Read) {
            if (const CloudRecord record = CloudRecord::fromJson(reading.bytes, name, &error);
                !record.isNull())
                visit(record);
        }
    });
}

void CloudFolder::listRecordNames(const std::function<void(const QString& recordName)>& take) const {
    // FIFOs and the like too: the reader skips them, the scan with a word.
    QDirIterator files(m_path, {"*" + recordSuffix}, QDir::Files | QDir::System);
    while (files.hasNext()) {
        const QString fileName = files.next().section('/', -1);
        if (isRecordFileName(fileName))
            take(fileName.chopped(recordSuffix.size()));
    }
}

void CloudFolder::removeLeftovers() const {
    ProfileFile::removeLeftovers(m_path, &CloudFolder::isRecordFileName);
}
