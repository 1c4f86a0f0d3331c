#pragma once

#include "platform/CloudRecord.h"
#include "platform/ProfileFile.h"

#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcCloud)

// A record file as it was read: a null record when the file holds none (damaged, too large, another kind).
struct CloudFolderEntry {
    FileStamp stamp;
    CloudRecord record;
};

// Record files by record name.
using CloudFolderContents = QMap<QString, CloudFolderEntry>;

// The folder of record files, one JSON file per record named after it, as a file-sync tool that the user
// chose keeps it: any file may be damaged, huge, no plain file or replaced at any time. Reading it never
// waits on a file. One object is used by one thread at a time: its scans remember what they said.
class CloudFolder {
public:
    // A record file is a few hundred bytes; a larger one is no record of ours and is skipped unread.
    static constexpr qint64 maximumRecordFileSize = 8 * 1024;
    // Far above any real server list; the records beyond, in name order, are left unread.
    static constexpr int maximumRecordCount = 1000;

    explicit CloudFolder(QString path);

    static bool isValidRecordName(const QString& recordName);
    // The name of a record file: a valid record name and the suffix.
    static bool isRecordFileName(const QString& fileName);
    const QString& path() const { return m_path; }
    QString recordPath(const QString& recordName) const;

    // The record file as it is now; nothing when there is none.
    std::optional<CloudFolderEntry> read(const QString& recordName) const;
    // Every record file: those whose stamp the previous contents hold are taken from them unread, the others
    // are read. Skipped files are logged once for each version, the files beyond the cap when their number
    // changed since the last scan.
    CloudFolderContents scan(const CloudFolderContents& previous);
    // Writes the record's file atomically; its stamp, or nothing with the error. A record whose file would be
    // larger than the limit is not written: every reader would skip it; nor one whose name is no record name.
    std::optional<FileStamp> write(const CloudRecord& record, QString* error) const;
    // Hands over, one at a time, the records of the files that the scan left unread beyond the cap, read
    // now; the scan's count of those files is all that is said of them.
    void readBeyondCap(const CloudFolderContents& scanned,
                       const std::function<void(const CloudRecord&)>& visit) const;
    // Removes what writes of record files cut off before their rename left, but not the file of a write
    // under way.
    void removeLeftovers() const;

private:
    // The name of every record file of the folder, in the order listed.
    void listRecordNames(const std::function<void(const QString& recordName)>& take) const;
    // The entry of what was read; the stamp seen in the folder stands for a file that could not be opened.
    CloudFolderEntry entryOf(const QString& recordName, const ProfileFile::Reading& reading,
                             const FileStamp& listed) const;

    QString m_path;
    // The record files beyond the cap at the last scan.
    qsizetype m_ignored = 0;
};
