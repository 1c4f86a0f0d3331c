#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QRegularExpression>

#include <sys/stat.h>

// The new version of a file, made in the file's folder and renamed over the old one: under the file's name
// there is a whole file at every moment, old or new, whatever cuts a save off (a kill, a full disk) and
// whenever a reader comes. Where the file system allows, the new file has no name until it is complete, so
// that a save cut off leaves nothing behind; elsewhere, and for the moment between naming it and the rename,
// it has a hidden name of its own (see `temporaryName`). No one who may not read the old file may open the
// new one at any moment. The new file is locked (flock) from its making until it is in its place, so that a
// save under way is told from the leftover of one cut off; one removed as a leftover before it was locked
// is made again.
class ReplacingFile {
public:
    // For the file of that name in the folder open as that descriptor, which must outlive this.
    ReplacingFile(int folder, QByteArray name);
    // Removes the new file unless it took the old one's place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The names of new files that never took their place: "." + the file's name + "." + eight hex digits,
    // the file's name captured.
    static const QRegularExpression& temporaryName();

    // Makes the new file, with the old one's group, access ACL and mode where there is one; false with errno.
    bool open();
    // The new file, to write.
    int fd() const { return m_file.fd(); }
    // Puts the written file in the old one's place, on the disk first when synced; its status then. False
    // with errno telling why, or cleared where the system said nothing.
    bool replace(bool sync, struct stat* status);

private:
    // Makes a file of a fresh hidden name (by `make`, which takes the name); false with errno.
    template <typename Make> bool makeNamed(Make make);
    // Makes the new file of that name with that mode and locks it; false with errno, EEXIST where the name
    // is taken or the file was removed before it was locked.
    bool makeLocked(const QByteArray& name, mode_t mode);

    const int m_folder;
    const QByteArray m_name;
    // Open, and so locked, until this goes.
    FileDescriptor m_file;
    // The hidden name the new file has, while it has one.
    QByteArray m_temporary;
};
