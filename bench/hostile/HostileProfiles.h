#pragma once

#include <QByteArray>
#include <QString>

// Profiles that a file-sync tool, an older version or a long life may leave behind, written into a case's
// profile folder before the program starts: its settings file "defaults.json" and its cloud folder "cloud".
namespace HostileProfiles {

// The file of a valid "Server" record of a server at 127.0.0.1, as the cloud folder holds it.
QByteArray serverRecord(const QString& name, const QString& uuid);
// Mirroring on, and that many valid "Server" records in the cloud folder, each of a server of its own.
void cloudRecords(const QString& profile, int count);
// The file of the record of one of those servers, by its number, and the server's uuid.
QString cloudRecordPath(const QString& profile, int index);
QString cloudServerUUID(int index);
// Records of that many new servers, numbered from the first, written into the cloud folder at once, as a
// second computer's first upload or a restored folder brings them.
void arrivingRecords(const QString& profile, int first, int count);
// Mirroring on, and that many damaged record files plus one sparse record file of 2 GiB.
void damagedCloud(const QString& profile, int count);
// A valid settings file of about that many bytes: a server cache that kept every server it ever saw.
void largeSettings(const QString& profile, qint64 bytes);
// A FIFO where the settings file belongs, as a mistaken mkfifo or a restore gone wrong leaves it.
void fifoSettings(const QString& profile);
// A settings file that is read but can never be saved again, as on a full disk: this process may write no
// file larger than a KiB from now on.
void unsaveableSettings(const QString& profile);

} // namespace HostileProfiles
