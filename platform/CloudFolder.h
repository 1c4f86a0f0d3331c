#pragma once

#include "platform/CloudFolderIndex.h"
#include "platform/CloudRecord.h"
#include "platform/ProfileFile.h"

#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcCloud)

// A record file as it was read or written: a null record when the file holds none (damaged, too large,
// another kind).
struct CloudFolderEntry {
    FileStamp stamp;
    QByteArray bytes;
    CloudRecord record;
};

// A record file that a scan found made, changed (in what it holds, not only in its stamp) or removed.
struct CloudFolderChange {
    enum Kind { Made, Changed, Removed };
    QString recordName;
    QString recordType;
    Kind kind;
};

// What a scan found, unless it was given up.
struct CloudFolderScan {
    QList<CloudFolderChange> changes;
    bool complete = true;
};

// The folder of record files, one JSON file per record named after it, as a file-sync tool that the user
// chose keeps it: any file may be damaged, huge, no plain file or replaced at any time. Reading it never
// waits on a file. One object is used by one thread at a time: its scans remember what they said.
class CloudFolder {
public:
    static const QString recordSuffix;
    // A record file is a few hundred bytes; a larger one is no record of ours and is skipped unread.
    static constexpr qint64 maximumRecordFileSize = 8 * 1024;
    // The most things a query answers besides those it names: far above any real server list.
    static constexpr int maximumRecordCount = 1000;
    // Far above what years of use leave (a record each server ever made, edited or deleted on each computer);
    // the files beyond, in name order, are left unread.
    static constexpr int maximumIndexedFiles = 200000;
    // A record's bytes are kept by the index up to this size, which every record of ours keeps within: a
    // folder of large files may not fill the memory.
    static constexpr qsizetype maximumKeptRecordSize = 512;

    explicit CloudFolder(QString path, CloudRecordSummarizer summarize = &CloudRecordSummary::ofItsOwn);

    static bool isValidRecordName(const QString& recordName);
    // The name of a record file: a valid record name and the suffix.
    static bool isRecordFileName(const QString& fileName);
    const QString& path() const { return m_path; }
    QString recordPath(const QString& recordName) const;

    // The record file as it is now; nothing when there is none.
    std::optional<CloudFolderEntry> read(const QString& recordName) const;
    // The same, taken from the index where the file is still the version it holds.
    std::optional<CloudFolderEntry> read(const QString& recordName, const CloudFolderIndex& index) const;
    // What the record is about; what the index keeps of the file.
    CloudRecordSummary summarize(const CloudRecord& record) const;
    CloudIndexEntry indexEntry(const CloudFolderEntry& entry) const;
    // Brings the index up to date with every record file: those whose stamp the index holds are left unread,
    // the others are read. Skipped files are logged once for each version, the files beyond the cap when
    // their number changed. Given up, with the index as far as it came, once `stop` answers true.
    CloudFolderScan scan(CloudFolderIndex& index, const std::function<bool()>& stop);
    // The same for the record files of those names alone, as a watch of the folder told of their change:
    // one that held no record is read again whatever its stamp, as it may be readable now.
    CloudFolderScan scan(CloudFolderIndex& index, const QSet<QString>& recordNames);
    // Writes the record's file atomically; what was written, or nothing with the error. A record whose file
    // would be larger than the limit is not written: every reader would skip it; nor one whose name is no
    // record name.
    std::optional<CloudFolderEntry> write(const CloudRecord& record, QString* error) const;
    // Removes what writes of record files cut off before their rename left, but not the file of a write
    // under way.
    void removeLeftovers() const;

private:
    // The name of every record file of the folder, in the order listed; whether the listing was whole.
    QStringList listRecordNames(bool* whole) const;
    // Brings the index up to date with the file of that name, which is read again when its stamp changed or
    // where asked; false when there is none.
    bool lookAt(const QString& name, CloudFolderIndex& index, CloudFolderScan& scan, bool readAgain) const;
    // Takes the files that are no longer listed out of the index, as removed.
    void forgetGone(CloudFolderIndex& index, const QSet<QString>& listed, CloudFolderScan& scan) const;
    // Takes the file, which the index holds, out of it, as removed.
    void forget(const QString& name, CloudFolderIndex& index, CloudFolderScan& scan) const;
    // The entry of what was read; the stamp seen in the folder stands for a file that could not be opened.
    CloudFolderEntry entryOf(const QString& recordName, const ProfileFile::Reading& reading,
                             const FileStamp& listed) const;

    QString m_path;
    // The path with the separator after it.
    QString m_prefix;
    CloudRecordSummarizer m_summarize;
    // The type of the record summarized last.
    mutable QString m_lastType;
    // The record files beyond the cap at the last scan.
    qsizetype m_unindexed = 0;
};
