#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// What tells one version of a file from another without reading it.
struct FileStamp {
    qint64 size = 0;
    // Apart: a date far ahead (a hostile file's) overflows them as one number of nanoseconds.
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// A file of the user's profile, where a sync tool, a restore or a slip may have put anything: a FIFO, a
// directory, a huge file, one that cannot be opened. Reading never waits on what it opens and takes the kind
// and size from the file opened, not from the path, which may change in between. Writing renames a finished
// new file over the old one, so that the file's name holds a whole file at every moment. Errors are in the
// system's own words.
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
// the old one's place. Links are followed to the file at their end, which is replaced in its own folder and
// keeps its permissions, so that a profile kept elsewhere stays where it is; a file the user may not write is
// left. The file's other names (hard links) keep the old version, whole.
std::optional<FileStamp> write(const QString& path, const QByteArray& bytes, bool sync, QString* error);

// How long a new file of a save may go unwritten and still be a save under way, where its lock cannot tell.
constexpr std::chrono::seconds leftoverAge{60};
// Removes from the folder the new files of saves that were cut off and left a name (see `ReplacingFile`),
// for the files whose names `isOurs` takes, whatever their age or date: those that no save holds locked.
// Where the lock cannot tell (a file system without locks, a file that cannot be opened), only those older
// than the leftover age.
void removeLeftovers(const QString& folder, const std::function<bool(const QString& fileName)>& isOurs);
// The same for the file at the end of the path's links.
void removeLeftoversOf(const QString& path);

// Renames the file, never over one that is there; 0, or the errno of the failure (EEXIST for a taken
// name). Where the file system takes no flag for that, a second name does the same.
int renameWithoutReplacing(const QString& from, const QString& to);

} // namespace ProfileFile
