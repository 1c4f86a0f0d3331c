#pragma once

#include "platform/CloudRecord.h"

#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcCloud)

// What tells one version of a record file from another without reading it.
struct CloudFileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    bool operator==(const CloudFileStamp&) const = default;
};

// A record file as it was read: a null record when the file holds none (damaged, too large, another kind).
struct CloudFolderEntry {
    CloudFileStamp stamp;
    CloudRecord record;
};

// Record files by record name.
using CloudFolderContents = QMap<QString, CloudFolderEntry>;

// The folder of record files, one JSON file per record named after it, as a file-sync tool that the user
// chose keeps it: any file may be damaged, huge or replaced at any time. Reading it is safe on any thread.
class CloudFolder {
public:
    // A record file is a few hundred bytes; a larger one is no record of ours and is skipped unread.
    static constexpr qint64 maximumRecordFileSize = 8 * 1024;
    // Far above any real server list; the records beyond, in name order, are left unread.
    static constexpr int maximumRecordCount = 1000;

    explicit CloudFolder(QString path);

    static bool isValidRecordName(const QString& recordName);
    const QString& path() const { return m_path; }
    QString recordPath(const QString& recordName) const;

    // The record file as it is now; nothing when there is none.
    std::optional<CloudFolderEntry> read(const QString& recordName) const;
    // Every record file: those whose stamp the previous contents hold are taken from them unread, the others
    // are read. Skipped files are logged once for each version.
    CloudFolderContents scan(const CloudFolderContents& previous) const;
    // Writes the record's file atomically; its stamp, or nothing with the error.
    std::optional<CloudFileStamp> write(const CloudRecord& record, QString* error) const;

private:
    CloudFolderEntry readFile(const QString& recordName, const CloudFileStamp& listed) const;

    QString m_path;
};
