#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What tells one version of a file from another without reading it.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// A file of the user's profile, where a sync tool, a restore or a slip may have put anything: a FIFO, a
// directory, a huge file, one that cannot be opened. Reading never waits on what it opens and takes the kind
// and size from the file opened, not from the path, which may change in between. Writing renames a finished
// temporary file over the old one, so a failed write leaves it whole. Errors are in the system's own words.
namespace ProfileFile {

struct Reading {
    enum Outcome { Read, Missing, Unreadable, NotPlain, TooLarge };
    Outcome outcome = Missing;
    QByteArray bytes;
    // Of what was opened; nothing when nothing was.
    std::optional<FileStamp> stamp;
    // Why nothing was read, when something is there.
    QString error;
};

// Whatever is at the path, looked at without opening it; nothing when there is nothing.
std::optional<FileStamp> stampAt(const QString& path);
// A plain file of at most that many bytes.
Reading read(const QString& path, qint64 maximumSize);
// The stamp of the file written, or nothing with the reason. A synced file is on the disk before it takes
// the old one's place. Links are followed to the file at their end, which is written and keeps its
// permissions, so that a profile kept elsewhere stays where it is; a file with other names (hard links) is
// written in place, so that they keep it; a file the user may not write is left.
std::optional<FileStamp> write(const QString& path, const QByteArray& bytes, bool sync, QString* error);

} // namespace ProfileFile
