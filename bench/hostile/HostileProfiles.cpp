/*
 * Fills a profile folder with the settings and record files that the cases start from. Record
 * names and uuids are made from a number, so a caller can work out a record's path or server again
 * from its index. A file that cannot be opened or made ends the process, as the case would measure
 * nothing useful without it.
 */
#include "HostileProfiles.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString recordName(int index) {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(index, 8, 16, QChar('0')).toUpper();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// mkpath() also makes the profile folder itself, so it must come before the settings file is
// written. That file is replaced whole.
QString cloudFolder(const QString& profile) {
    const QString folder = profile + QStringLiteral("/cloud");
    QDir().mkpath(folder);
    writeFile(profile + QStringLiteral("/defaults.json"), "{\"iCloud Sync\": true}\n");
    return folder;
}

} // namespace

// Both values go in with one arg() call, so a "%2" within the name stays as it is. Neither is
// escaped: a quote or backslash in the name would break the JSON.
QByteArray HostileProfiles::serverRecord(const QString& name, const QString& uuid) {
    return QStringLiteral(R"({
    "fields": {
        "address": "127.0.0.1",
        "lastupdate": 1700000000.5,
        "name": "%1",
        "port": 9,
        "ssl_bypass": false,
        "uuid": "%2"
    },
    "recordType": "Server"
}
)")
        .arg(name, uuid)
        .toUtf8();
}

void HostileProfiles::cloudRecords(const QString& profile, int count) {
    cloudFolder(profile);
    for (int i = 0; i < count; ++i)
        writeFile(cloudRecordPath(profile, i),
                  serverRecord(QStringLiteral("Synced server %1").arg(i), cloudServerUUID(i)));
}

QString HostileProfiles::cloudRecordPath(const QString& profile, int index) {
    return QStringLiteral("%1/cloud/%2.json").arg(profile, recordName(index));
}

// The server's uuid and its record's file name share only the number: index 10 gives
// "0000000a-5E4B-..." here and "0000000A-0000-..." for the file.
QString HostileProfiles::cloudServerUUID(int index) {
    return QStringLiteral("%1-5E4B-4000-8000-000000000000").arg(index, 8, 16, QChar('0'));
}

// A second call must start past the numbers of the first, or it overwrites the same files: after 0
// and 1000, the next first is 1000.
void HostileProfiles::arrivingRecords(const QString& profile, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        const QString uuid = QStringLiteral("%1-A44E-4000-8000-000000000000").arg(i, 8, 16, QChar('0'));
        writeFile(QStringLiteral("%1/cloud/%2.json").arg(profile, uuid),
                  serverRecord(QStringLiteral("Arrived server %1").arg(i), uuid));
    }
}

void HostileProfiles::damagedCloud(const QString& profile, int count) {
    const QString folder = cloudFolder(profile);
    // The names grow from 0 to 3999 letters and then start over, so the files differ in length but
    // none closes its JSON.
    for (int i = 0; i < count; ++i) {
        // Cut short, as a sync that stopped halfway leaves them.
        const QByteArray damaged =
            QByteArray("{\"recordType\": \"Server\", \"fields\": {\"name\": \"") + QByteArray(i % 4000, 'x');
        writeFile(folder + '/' + recordName(i) + QStringLiteral(".json"), damaged);
    }
    QFile sparse(folder + QStringLiteral("/SPARSE.json"));
    // Setting the length writes no data, so the 2 GiB take hardly any disk where sparse files are
    // supported. The shift needs qint64, as 2^31 does not fit an int.
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(2) << 30))
        qFatal("cannot make the sparse record file");
}

void HostileProfiles::largeSettings(const QString& profile, qint64 bytes) {
    QFile file(profile + QStringLiteral("/defaults.json"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings file");
    file.write("{\n    \"servers-cache\": {\n");
    // The size is checked before each entry, so the file ends beyond the asked size by up to one
    // entry and the closing lines.
    for (int i = 0; file.size() < bytes; ++i) {
        file.write(QStringLiteral(R"(        "%1-0000-4000-8000-000000000000": {
            "Display-Modes": {"cpu": 1, "memory": 2, "network": 2},
            "model": "MacPro7,1",
            "platform": 7
        },
)")
                       .arg(i, 8, 16, QChar('0'))
                       .toUtf8());
    }
    // Every entry before ends with a comma; this last one has none, which keeps the JSON valid.
    file.write("        \"end\": {}\n    }\n}\n");
}

// Fails if a settings file is already there, as mkfifo() replaces nothing. A plain open for
// reading waits until some writer opens the FIFO.
void HostileProfiles::fifoSettings(const QString& profile) {
    if (mkfifo(QFile::encodeName(profile + QStringLiteral("/defaults.json")).constData(), 0600) != 0)
        qFatal("cannot make the FIFO");
}

void HostileProfiles::unsaveableSettings(const QString& profile) {
    // Must come before the limit, which would stop this process from writing these 4 KiB.
    largeSettings(profile, 4096);
    // The write that would pass the limit fails, rather than ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers only the soft limit. It holds for the whole process and for those it starts later, so
    // such a case needs a process of its own.
    limit.rlim_cur = 1024;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot limit the size of files");
}
