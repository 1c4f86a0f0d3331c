#include "platform/CloudFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>

Q_LOGGING_CATEGORY(lcCloud, "orvix.cloud")

namespace {

void logSkipped(const QString& path, const QString& reason) {
    qCWarning(lcCloud) << "Skipping the record file" << path << "that cannot be read:" << reason;
}

} // namespace

const QString CloudFolder::recordSuffix = QStringLiteral(".json");

CloudFolder::CloudFolder(QString path, CloudRecordSummarizer summarize)
    : m_path(std::move(path))
    , m_prefix(m_path.endsWith(u'/') ? m_path : m_path + u'/')
    , m_summarize(std::move(summarize)) {}

bool CloudFolder::isValidRecordName(const QString& recordName) {
    // Letters and digits of ASCII, then dots, underscores and dashes too: a plain name of a file in the
    // folder.
    const auto allowed = [](QChar c, bool first) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               (!first && (c == u'.' || c == u'_' || c == u'-'));
    };
    if (recordName.isEmpty() || recordName.size() > 200)
        return false;
    for (qsizetype i = 0; i < recordName.size(); ++i) {
        if (!allowed(recordName[i], i == 0))
            return false;
    }
    return true;
}

bool CloudFolder::isRecordFileName(const QString& fileName) {
    return fileName.endsWith(recordSuffix) && isValidRecordName(fileName.chopped(recordSuffix.size()));
}

QString CloudFolder::recordPath(const QString& recordName) const {
    return m_prefix + recordName + recordSuffix;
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
        return {stamp, {}, {}};
    }
    QString error;
    CloudRecord record = CloudRecord::fromJson(reading.bytes, recordName, &error);
    if (record.isNull())
        logSkipped(recordPath(recordName), error);
    return {stamp, reading.bytes, std::move(record)};
}

std::optional<CloudFolderEntry> CloudFolder::read(const QString& recordName,
                                                  const CloudFolderIndex& index) const {
    const CloudIndexEntry* known = index.entry(recordName);
    if (!known || known->bytes.isEmpty() || ProfileFile::stampAt(recordPath(recordName)) != known->stamp)
        return read(recordName);
    QString error;
    return CloudFolderEntry{known->stamp, known->bytes,
                            CloudRecord::fromJson(known->bytes, recordName, &error)};
}

CloudRecordSummary CloudFolder::summarize(const CloudRecord& record) const {
    CloudRecordSummary summary = m_summarize(record);
    // One text for the type of all the records, rather than one each.
    if (record.recordType() != m_lastType)
        m_lastType = record.recordType();
    summary.recordType = m_lastType;
    return summary;
}

CloudIndexEntry CloudFolder::indexEntry(const CloudFolderEntry& entry) const {
    if (entry.record.isNull())
        return {entry.stamp, qHash(entry.bytes), {}, {}};
    CloudRecordSummary summary = summarize(entry.record);
    // A deletion is all that the thing's newest record need say; older ones are read again when asked for.
    const QByteArray kept =
        summary.deleted || entry.bytes.size() > maximumKeptRecordSize ? QByteArray() : entry.bytes;
    return {entry.stamp, qHash(entry.bytes), std::move(summary), kept};
}

CloudFolderScan CloudFolder::scan(CloudFolderIndex& index, const std::function<bool()>& stop) {
    bool whole = true;
    QStringList names = listRecordNames(&whole);
    const qsizetype unindexed = std::max<qsizetype>(0, names.size() - maximumIndexedFiles);
    if (unindexed > 0) {
        std::sort(names.begin(), names.end());
        names.resize(maximumIndexedFiles);
    }
    if (unindexed > 0 && unindexed != m_unindexed)
        qCWarning(lcCloud).noquote() << unindexed << "record files of" << m_path << "beyond its first"
                                     << maximumIndexedFiles << "files are ignored";
    m_unindexed = unindexed;

    CloudFolderScan scan;
    // The files listed that the index holds once they are looked at: where that is all it holds, none went.
    qsizetype indexed = 0;
    QSet<QString> vanished;
    for (const QString& name : std::as_const(names)) {
        if (stop()) {
            scan.complete = false;
            return scan;
        }
        if (lookAt(name, index, scan, false))
            ++indexed;
        else
            vanished.insert(name);
    }
    // A listing cut short by an error tells nothing of the files it did not reach.
    if (whole && indexed < index.entries().size())
        forgetGone(index, QSet<QString>(names.begin(), names.end()).subtract(vanished), scan);
    return scan;
}

CloudFolderScan CloudFolder::scan(CloudFolderIndex& index, const QSet<QString>& recordNames) {
    CloudFolderScan scan;
    for (const QString& name : recordNames) {
        const CloudIndexEntry* known = index.entry(name);
        // A file beyond the cap waits for the scan of the whole folder, which says so.
        if (!known && index.entries().size() >= maximumIndexedFiles)
            continue;
        if (!lookAt(name, index, scan, known && !known->summary.holdsRecord()) && known)
            forget(name, index, scan);
    }
    return scan;
}

bool CloudFolder::lookAt(const QString& name, CloudFolderIndex& index, CloudFolderScan& scan,
                         bool readAgain) const {
    const QString path = recordPath(name);
    const std::optional<FileStamp> stamp = ProfileFile::stampAt(path);
    const CloudIndexEntry* known = index.entry(name);
    if (stamp && known && known->stamp == *stamp && !readAgain)
        return true;
    const ProfileFile::Reading reading =
        stamp ? ProfileFile::read(path, maximumRecordFileSize) : ProfileFile::Reading();
    if (reading.outcome == ProfileFile::Reading::Missing)
        return false;
    const CloudIndexEntry entry = indexEntry(entryOf(name, reading, *stamp));
    if (entry.summary.holdsRecord()) {
        if (!known || !known->summary.holdsRecord())
            scan.changes.append({name, entry.summary.recordType, CloudFolderChange::Made});
        else if (known->contentHash != entry.contentHash)
            scan.changes.append({name, entry.summary.recordType, CloudFolderChange::Changed});
    }
    index.insert(name, entry);
    return true;
}

void CloudFolder::forgetGone(CloudFolderIndex& index, const QSet<QString>& listed,
                             CloudFolderScan& scan) const {
    QStringList gone;
    for (auto entry = index.entries().cbegin(); entry != index.entries().cend(); ++entry) {
        if (!listed.contains(entry.key()))
            gone.append(entry.key());
    }
    for (const QString& name : std::as_const(gone))
        forget(name, index, scan);
}

void CloudFolder::forget(const QString& name, CloudFolderIndex& index, CloudFolderScan& scan) const {
    const CloudRecordSummary summary = index.entry(name)->summary;
    if (summary.holdsRecord())
        scan.changes.append({name, summary.recordType, CloudFolderChange::Removed});
    index.remove(name);
}

std::optional<CloudFolderEntry> CloudFolder::write(const CloudRecord& record, QString* error) const {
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
    const std::optional<FileStamp> stamp =
        ProfileFile::write(recordPath(record.recordName()), bytes, false, error);
    if (!stamp)
        return std::nullopt;
    return CloudFolderEntry{*stamp, bytes, record};
}

QStringList CloudFolder::listRecordNames(bool* whole) const {
    QStringList names;
    // FIFOs and the like too: the reader skips them, the scan with a word. The kinds come with the listing,
    // which looks at no file.
    std::error_code error;
    std::filesystem::directory_iterator file(QFile::encodeName(m_path).toStdString(), error);
    // A folder that is not there holds nothing.
    if (error == std::errc::no_such_file_or_directory)
        error.clear();
    for (const std::filesystem::directory_iterator end; !error && file != end; file.increment(error)) {
        const QString fileName =
            QFile::decodeName(QByteArray::fromStdString(file->path().filename().native()));
        if (!file->is_directory(error) && isRecordFileName(fileName))
            names.append(fileName.chopped(recordSuffix.size()));
        error.clear();
    }
    *whole = !error;
    return names;
}

void CloudFolder::removeLeftovers() const {
    ProfileFile::removeLeftovers(m_path, &CloudFolder::isRecordFileName);
}
