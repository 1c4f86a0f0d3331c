/*
 * Keeps a server list and a cloud record database in step, in both directions. Records that a
 * query or a sync brings wait in m_unmerged, and a zero-interval timer feeds them to the server
 * list a slice at a time. Uuids whose records need another look gather in m_toSync, which goes out
 * once that queue is empty. The records a sync answers with enter the same queue flagged as
 * synced, and this flag keeps a merge and a sync from calling for each other endlessly. Local
 * additions, changes and deletions go to the database without queueing first.
 */
#include "connection/OrvixCloudManager.h"

#include "connection/DeviceLog.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

const QString OrvixCloudManager::accountChangedNotification = QStringLiteral("CKAccountChangedNotification");
const QString OrvixCloudManager::settingsChangedNotification = QStringLiteral("Settings-iCloudChanged");

namespace {

const QString recordType = QStringLiteral("Server");
const QString subscriptionID = QStringLiteral("Server-changes");

// The server as this computer would write it into a record.
QVariantMap settingsOf(const ServerCore& server) {
    return {{"uuid", server.uuid()},
            {"name", server.name()},
            {"address", server.address()},
            {"port", server.port()},
            {"ssl_bypass", server.sslBypass()},
            {"lastupdate", server.lastchange()}};
}

QSet<QString> storedUUIDs(const UserDefaults& defaults) {
    QSet<QString> uuids;
    for (const QVariant& entry : defaults.arrayForKey("servers"))
        uuids.insert(entry.toMap().value("uuid").toString());
    // An entry without a uuid was inserted as the empty string, which names no server to query.
    uuids.remove(QString());
    return uuids;
}

QSet<QString> deletedUUIDs(const UserDefaults& defaults) {
    const QStringList deleted = defaults.objectForKey("deletedServers").toStringList();
    return QSet<QString>(deleted.begin(), deleted.end());
}

} // namespace

OrvixCloudManager& OrvixCloudManager::sharedCloudManager(ServerManagerCore& servers) {
    // The arguments count on the first call; later calls get the same manager whatever list they
    // pass. The database static is complete before the manager's constructor runs, so at exit it
    // is destroyed after the manager.
    static OrvixCloudManager manager(servers, UserDefaults::standardUserDefaults(), privateCloudDatabase(),
                                     NotificationCenter::defaultCenter());
    return manager;
}

CloudDatabase& OrvixCloudManager::privateCloudDatabase() {
    static CloudDatabase database(CloudDatabase::standardFolderPath(), CloudDatabase::standardPushDelay,
                                  &ServerRecord::summary);
    return database;
}

OrvixCloudManager::OrvixCloudManager(ServerManagerCore& servers, UserDefaults& defaults,
                                     CloudDatabase& database, NotificationCenter& notifications)
    : m_servers(servers)
    , m_defaults(defaults)
    , m_database(database) {
    // Single shot with no delay: each start() buys one slice, run when control is back in the
    // event loop, so other events get their turn between slices.
    m_mergeTimer.setSingleShot(true);
    m_mergeTimer.setInterval(0);
    connect(&m_mergeTimer, &QTimer::timeout, this, &OrvixCloudManager::mergeSlice);
    notifications.addObserver(this, accountChangedNotification, [this] { checkCredentials(); });
    // Switching the mirror on takes effect at once rather than at the next launch.
    notifications.addObserver(this, settingsChangedNotification, [this] { checkCredentials(); });
}

bool OrvixCloudManager::syncEnabled() const {
    return m_defaults.boolForKey("iCloud Sync");
}

void OrvixCloudManager::checkCredentials() {
    if (!syncEnabled())
        return;
    // The completions may come after this is gone: the database outlives it.
    m_database.accountStatus([self = QPointer(this)](CloudAccountStatus status, const CloudError&) {
        // With any other status nothing is subscribed or queried; an account change notification
        // runs the check again.
        if (self && status == CloudAccountStatus::Available)
            self->subscribeAndQuery();
    });
}

void OrvixCloudManager::subscribeAndQuery() {
    const int everyChange = CloudQuerySubscription::FiresOnRecordCreation |
                            CloudQuerySubscription::FiresOnRecordUpdate |
                            CloudQuerySubscription::FiresOnRecordDeletion;
    m_database.saveSubscription({subscriptionID, CloudQuery::current(recordType), everyChange}, nullptr);
    // Every server not deleted, and whatever the folder says of those listed here: a deletion, or no record
    // at all.
    m_database.performQuery(
        CloudQuery::current(recordType, storedUUIDs(m_defaults)),
        [self = QPointer(this)](const QList<CloudRecord>& records, const CloudError& error) {
            // The list of a failed query proves nothing about the cloud: taken as empty, it would
            // put every stored server into the upload plan.
            if (!self || error)
                return;
            self->processExistingRecords(records);
            self->performInitialSync(records);
        });
}

void OrvixCloudManager::processNotification(const CloudNotification& notification,
                                            std::function<void()> completion) {
    if (!syncEnabled() || notification.notificationType != CloudNotification::Query)
        return;
    m_database.fetchRecord(
        notification.recordName, [self = QPointer(this), completion, name = notification.recordName](
                                     const CloudRecord& record, const CloudError& error) {
            if (self && finished(name, error, self->m_lastFetchFailure)) {
                QList<ServerRecord::Fault> faults;
                // The record may be an older copy of its server, or be behind this computer: the newest
                // record of the server is merged, once what is behind is brought up to date, with those of
                // the other pushes of this turn.
                if (const std::optional<ServerRecord> server = ServerRecord::read(record, &faults)) {
                    // The set holds a uuid once, so five pushes for one server before the slice
                    // goes out cost one search.
                    self->m_toSync.insert(server->uuid);
                    if (!self->m_mergeTimer.isActive())
                        self->m_mergeTimer.start();
                } else {
                    // Without a readable server there is no uuid to sync by. The merge reads the
                    // record again, reports its faults, which are dropped here, and stops there.
                    self->processExistingRecords({record});
                }
            }
            // Called after a failed fetch too, and even when the manager is gone.
            if (completion)
                completion();
        });
}

void OrvixCloudManager::processExistingRecords(const QList<CloudRecord>& records) {
    merge(records, false);
}

void OrvixCloudManager::merge(const QList<CloudRecord>& records, bool synced) {
    if (!syncEnabled())
        return;
    for (const CloudRecord& record : records)
        m_unmerged.append({record, synced});
    // With the timer idle the first slice is merged before this returns. Of 20 records, 8 are
    // merged now, 8 and 4 at the next two turns, and the turn after that starts the syncs.
    if (!m_mergeTimer.isActive())
        mergeSlice();
}

void OrvixCloudManager::mergeSlice() {
    // The setting may be switched off between two slices. What waits is dropped, as switching it
    // on again queries the cloud anew.
    if (!syncEnabled()) {
        m_unmerged.clear();
        m_toSync.clear();
        return;
    }
    if (m_unmerged.isEmpty()) {
        // Servers deleted here while the cloud still had them, records behind this computer and the servers
        // pushed, a slice of them in one operation at each turn.
        QSet<QString> slice;
        // 150 waiting uuids go out as 64, 64 and 22 over three turns, without waiting for the
        // answer to one slice before sending the next.
        while (!m_toSync.isEmpty() && slice.size() < syncSliceSize) {
            const auto uuid = m_toSync.cbegin();
            slice.insert(*uuid);
            m_toSync.erase(uuid);
        }
        if (!slice.isEmpty())
            sync(syncOf(slice));
        if (!m_toSync.isEmpty())
            m_mergeTimer.start();
        return;
    }
    // Read afresh for each slice, since a server may be deleted here between two turns.
    m_deletedHere = deletedUUIDs(m_defaults);
    const qsizetype count = std::min<qsizetype>(mergeSliceSize, m_unmerged.size());
    for (qsizetype i = 0; i < count; ++i)
        mergeRecord(m_unmerged[i].record, m_unmerged[i].synced);
    // The timer is started even when this empties the queue: the turn that finds it empty is the
    // one that sends m_toSync.
    m_unmerged.remove(0, count);
    // Records that come meanwhile, a burst of pushes among them, wait for the next turn.
    m_mergeTimer.start();
}

void OrvixCloudManager::mergeRecord(const CloudRecord& record, bool synced) {
    QList<ServerRecord::Fault> faults;
    const std::optional<ServerRecord> server = ServerRecord::read(record, &faults);
    for (const ServerRecord::Fault& fault : std::as_const(faults))
        reportFault(record, fault);
    if (!server)
        return;
    const QString& uuid = server->uuid;
    // What a sync found is not synced again: a write that failed would fail again, at every turn.
    const auto syncLater = [&] {
        if (!synced)
            m_toSync.insert(uuid);
    };
    // A deletion made here wins over a live record whatever its date. The live record is queued so
    // that the sync marks it deleted; one already marked needs nothing.
    if (m_deletedHere.contains(uuid)) {
        if (server->deleted != 1)
            syncLater();
        return;
    }
    const ServerCore* local = m_servers.serverWithUUID(uuid);
    // The limit holds back additions alone: with a full list, listed servers are still updated and
    // removed.
    if (!local && server->deleted != 1 && m_servers.connections().size() >= maximumServers) {
        if (!std::exchange(m_saidListFull, true))
            VNKConsoleLog(QString("The server list holds %1 servers: the cloud's other servers are not added")
                              .arg(maximumServers));
        return;
    }
    // Noted for deleted records as well. When a server has several records, the one merged last
    // replaces the earlier name.
    m_recordMap.insert(uuid, record.recordName());
    if (server->deleted == 1) {
        if (!local)
            return;
        m_servers.removeServerWithUUID(uuid);
        // Without this, a live duplicate later in the same slice would find no local server and
        // add it back.
        m_deletedHere.insert(uuid);
        // Its other records, should two computers have uploaded it.
        syncLater();
    } else if (local) {
        m_servers.updateServerWithSettings(server->settings());
        // Compared after the update, so local must still be valid then. A record dated 100 against
        // a server changed at 150 is queued, unless it already holds the same server; a missing
        // date counts as 0.
        if (server->lastupdate.value_or(0) < local->lastchange() &&
            !ServerRecord::holdsServer(record, settingsOf(*local)))
            syncLater();
    } else {
        m_servers.addServerWithSettings(server->settings());
    }
}

void OrvixCloudManager::reportFault(const CloudRecord& record, const ServerRecord::Fault& fault) {
    const std::pair reason{fault.field, fault.kind};
    if (m_reportedFaults.contains(reason))
        return;
    m_reportedFaults.insert(reason);
    VNKConsoleLog(QString("The cloud record %1 holds %2: %3; the same in other records goes unlogged")
                      .arg(record.recordName(), fault.found, fault.outcome));
}

// A uuid neither deleted here nor listed as a manual server stays in plan.servers alone: its
// records are searched for, with nothing from here to write. That is how a pushed server still
// unknown here reaches the merge.
ServerRecordSync OrvixCloudManager::syncOf(const QSet<QString>& uuids) const {
    ServerRecordSync plan;
    plan.servers = uuids;
    const QSet<QString> deletedHere = deletedUUIDs(m_defaults);
    for (const QString& uuid : uuids) {
        if (deletedHere.contains(uuid))
            plan.deletedHere.insert(uuid);
        else if (const ServerCore* server = m_servers.serverWithUUID(uuid);
                 server && server->type() == ServerCore::Manual)
            plan.listed.insert(uuid, settingsOf(*server));
    }
    return plan;
}

// The plan is taken by value because the database runs the lambda later: it works on its own copy
// and touches no member. The time is in seconds with a fraction, 1500 ms giving 1.5.
void OrvixCloudManager::sync(ServerRecordSync plan) {
    plan.now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    // The search and the saves in one operation of the database: closing waits for it whole.
    m_database.modifyRecords(
        CloudQuery::about(recordType, plan.servers),
        [plan](const QList<CloudRecord>& records) { return plan.changes(records); },
        [self = QPointer(this)](const QList<CloudRecord>& newest, const CloudError& error) {
            if (!self)
                return;
            // A failure is logged but does not stop the merge, which takes whatever records came
            // and moves the queue on.
            finished({}, error, self->m_lastSaveFailure);
            self->merge(newest, true);
        });
}

void OrvixCloudManager::performInitialSync(const QList<CloudRecord>& records) {
    if (!syncEnabled())
        return;
    // Deleted records count too, so a server deleted elsewhere is not uploaded again from the
    // stored list.
    QSet<QString> inCloud;
    for (const CloudRecord& record : records)
        inCloud.insert(record.objectForKey("uuid").toString());
    ServerRecordSync plan;
    // No other plan made here sets this, so updates and deletions do not ask for new records.
    plan.uploadMissing = true;
    for (const QVariant& entry : m_defaults.arrayForKey("servers")) {
        const QVariantMap settings = entry.toMap();
        const QString uuid = settings.value("uuid").toString();
        // Of two stored entries with the same uuid, the first is uploaded.
        if (!uuid.isEmpty() && !inCloud.contains(uuid) && !plan.listed.contains(uuid)) {
            plan.servers.insert(uuid);
            plan.listed.insert(uuid, settings);
        }
    }
    // Only where no file holds a record of the server, as the folder's worker knows them.
    if (!plan.servers.isEmpty())
        sync(plan);
}

void OrvixCloudManager::addServerWithSettings(const QVariantMap& settings) {
    if (!syncEnabled())
        return;
    m_database.saveRecord(ServerRecordSync::newRecord(settings),
                          [self = QPointer(this)](const CloudRecord& saved, const CloudError& error) {
                              // The name is noted once the save has succeeded, from the record as
                              // the database returned it.
                              if (self && finished({}, error, self->m_lastSaveFailure))
                                  self->m_recordMap.insert(saved.objectForKey("uuid").toString(),
                                                           saved.recordName());
                          });
}

void OrvixCloudManager::updateServerWithSettings(const QVariantMap& settings) {
    if (!syncEnabled())
        return;
    const QString uuid = settings.value("uuid").toString();
    ServerRecordSync plan;
    plan.servers = {uuid};
    plan.listed.insert(uuid, settings);
    sync(plan);
}

void OrvixCloudManager::delteServerWithUUID(const QString& uuid) {
    if (!syncEnabled())
        return;
    // The plan states the deletion itself, so it does not depend on "deletedServers" holding the
    // uuid yet.
    ServerRecordSync plan;
    plan.servers = {uuid};
    plan.deletedHere = {uuid};
    sync(plan);
}

bool OrvixCloudManager::finished(const QString& recordName, const CloudError& error, QString& lastFailure) {
    QString failure = error.description;
    // With the name blanked, "cannot read A" and "cannot read B" both become "cannot read *", and
    // the second counts as a repeat.
    if (!recordName.isEmpty())
        failure.replace(recordName, "*");
    // The exchange stands first so that it runs on success too and replaces the remembered
    // failure. Of fail, fail, success, fail with one text, the first and the last are logged.
    if (failure != std::exchange(lastFailure, failure) && error)
        VNKConsoleLog("error " + error.description);
    return !error;
}
