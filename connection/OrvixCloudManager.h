#pragma once

#include "connection/ServerRecord.h"
#include "connection/ServerRecordSync.h"
#include "platform/CloudDatabase.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class NotificationCenter;
class ServerCore;
class ServerManagerCore;
class UserDefaults;

// Mirrors the hand-entered servers into the user's private cloud database, one "Server" record per server:
// uploads servers that exist only here, applies records changed elsewhere to the server list, and marks
// servers deleted here as deleted in the cloud (records are never removed). Of the records of one server
// (each computer that uploaded it may have made one), the newest by "lastupdate" is the one merged, and a
// record behind this computer's server is brought up to date, so that the newest change wins everywhere.
// Every operation does nothing while the setting "iCloud Sync" is off.
class OrvixCloudManager : public QObject {
public:
    static const QString accountChangedNotification;
    static const QString settingsChangedNotification;

    // The mirror of the given server list, made on first use.
    static OrvixCloudManager& sharedCloudManager(ServerManagerCore& servers);
    // The user's cloud folder, whose records are read as servers.
    static CloudDatabase& privateCloudDatabase();

    OrvixCloudManager(ServerManagerCore& servers, UserDefaults& defaults, CloudDatabase& database,
                      NotificationCenter& notifications);

    // Account check, subscription to changes, and the first merge and upload.
    void checkCredentials();
    // A push: fetches the record it names, then calls the completion; the newest record of its server is
    // merged with those of the other pushes of the turn. Pushes of other kinds leave the completion uncalled.
    void processNotification(const CloudNotification& notification, std::function<void()> completion);

    void addServerWithSettings(const QVariantMap& settings);
    // Brings the records of the settings' server up to date; creates none when there is none. A record
    // newer than the settings is merged instead.
    void updateServerWithSettings(const QVariantMap& settings);
    // Marks the server's records deleted.
    void delteServerWithUUID(const QString& uuid);

    // Applies fetched records, the newest of each server, to the server list: a slice at once unless one
    // was merged in this turn, the rest a slice at each turn of the event loop, after those still waiting,
    // however many calls bring them. Each record makes a server with its page and row. Once all are merged,
    // the records found behind this computer are brought up to date in one operation.
    void processExistingRecords(const QList<CloudRecord>& records);
    // Uploads the stored servers that none of the fetched records holds, nor any record file.
    void performInitialSync(const QList<CloudRecord>& records);

    // Set when made.
    bool enabled = true;
    // Server uuid to the name of its record, as the merges and the uploads of this run met them.
    const QHash<QString, QString>& recordMap() const { return m_recordMap; }

    // Records merged at one turn of the event loop; servers whose records are read again in one operation.
    static constexpr int mergeSliceSize = 8;
    static constexpr int syncSliceSize = 64;
    // No more servers are added from the cloud once the list holds as many as a cloud folder's query
    // answers: a folder cannot crowd the window.
    static constexpr int maximumServers = CloudFolder::maximumRecordCount;

private:
    bool syncEnabled() const;
    void subscribeAndQuery();
    // Records to merge; those that a sync answered are not synced again.
    void merge(const QList<CloudRecord>& records, bool synced);
    void mergeSlice();
    void mergeRecord(const CloudRecord& record, bool synced);
    // Says each reason for not taking a field or a record once: the first record with it.
    void reportFault(const CloudRecord& record, const ServerRecord::Fault& fault);
    // What this computer knows of the servers: the settings of those listed, those deleted.
    ServerRecordSync syncOf(const QSet<QString>& uuids) const;
    // Writes what the sync finds behind in the servers' records, then merges their newest records.
    void sync(ServerRecordSync plan);
    // Says why a save or a fetch of a record failed, unless the last failure of that operation said so
    // already, whatever record it befell: a full disk fails every save alike, a removed folder every fetch.
    // One that works forgets the failure. True when it did not fail.
    static bool finished(const QString& recordName, const CloudError& error, QString& lastFailure);

    ServerManagerCore& m_servers;
    UserDefaults& m_defaults;
    CloudDatabase& m_database;
    QHash<QString, QString> m_recordMap;
    struct Unmerged {
        CloudRecord record;
        bool synced;
    };
    QList<Unmerged> m_unmerged;
    // The servers deleted here, as the merge goes.
    QSet<QString> m_deletedHere;
    // Servers whose records are read again once the merge has gone through, in one operation: pushed, or
    // found behind this computer by the merge.
    QSet<QString> m_toSync;
    QTimer m_mergeTimer;
    // Field and kind of the faults said.
    QSet<std::pair<QString, ServerRecord::Fault::Kind>> m_reportedFaults;
    QString m_lastSaveFailure;
    bool m_saidListFull = false;
    QString m_lastFetchFailure;
};
