#pragma once

#include "connection/ServerRecord.h"
#include "platform/CloudDatabase.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class NotificationCenter;
class ServerManagerCore;
class UserDefaults;

// Mirrors the hand-entered servers into the user's private cloud database, one "Server" record per server:
// uploads servers that exist only here, applies records changed elsewhere to the server list, and marks
// servers deleted here as deleted in the cloud (records are never removed). Every operation does nothing
// while the setting "iCloud Sync" is off.
class OrvixCloudManager : public QObject {
public:
    static const QString accountChangedNotification;
    static const QString settingsChangedNotification;

    // The mirror of the given server list, made on first use.
    static OrvixCloudManager& sharedCloudManager(ServerManagerCore& servers);

    OrvixCloudManager(ServerManagerCore& servers, UserDefaults& defaults, CloudDatabase& database,
                      NotificationCenter& notifications);

    // Account check, subscription to changes, and the first merge and upload.
    void checkCredentials();
    // A push: fetches and merges the record it names, then calls the completion. Pushes of other kinds
    // leave the completion uncalled.
    void processNotification(const CloudNotification& notification, std::function<void()> completion);

    void addServerWithSettings(const QVariantMap& settings);
    // Changes the record of the settings' server; creates none when there is none.
    void updateServerWithSettings(const QVariantMap& settings);
    // Marks the server's records deleted.
    void delteServerWithUUID(const QString& uuid);

    // Applies fetched records to the server list: a slice at once unless one was merged in this turn, the
    // rest a slice at each turn of the event loop, after those still waiting, however many calls bring them.
    // Each record makes a server with its page and row.
    void processExistingRecords(const QList<CloudRecord>& records);
    // Uploads the stored servers that none of the fetched records holds.
    void performInitialSync(const QList<CloudRecord>& records);

    // Set when made.
    bool enabled = true;
    // Server uuid to the name of its record, as the merges and the uploads of this run met them.
    const QHash<QString, QString>& recordMap() const { return m_recordMap; }

    // Records merged at one turn of the event loop.
    static constexpr int mergeSliceSize = 8;

private:
    bool syncEnabled() const;
    void mergeSlice();
    void mergeRecord(const CloudRecord& record, const QStringList& deletedHere);
    // Says each reason for not taking a field or a record once: the first record with it.
    void reportFault(const CloudRecord& record, const ServerRecord::Fault& fault);
    // Says why a save or a fetch of a record failed, unless the last failure of that operation said so
    // already, whatever record it befell: a full disk fails every save alike, a removed folder every fetch.
    // One that works forgets the failure. True when it did not fail.
    static bool finished(const QString& recordName, const CloudError& error, QString& lastFailure);
    // Maps the records uploaded and says why an upload failed.
    void uploaded(const QList<CloudRecord>& saved, const CloudError& error);

    ServerManagerCore& m_servers;
    UserDefaults& m_defaults;
    CloudDatabase& m_database;
    QHash<QString, QString> m_recordMap;
    QList<CloudRecord> m_unmerged;
    // Servers deleted here whose records are not yet marked: marked once the merge has gone through.
    QStringList m_toMark;
    QTimer m_mergeTimer;
    // Field and kind of the faults said.
    QSet<std::pair<QString, ServerRecord::Fault::Kind>> m_reportedFaults;
    QString m_lastSaveFailure;
    QString m_lastFetchFailure;
};
