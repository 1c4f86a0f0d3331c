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
const QString bonjourPrefix = QStringLiteral("bonjour-");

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
    uuids.remove(QString());
    return uuids;
}

QSet<QString> deletedUUIDs(const UserDefaults& defaults) {
    const QStringList deleted = defaults.objectForKey("deletedServers").toStringList();
    return QSet<QString>(deleted.begin(), deleted.end());
}

} // namespace

OrvixCloudManager& OrvixCloudManager::sharedCloudManager(ServerManagerCore& servers) {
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
    m_database.accountStatus([this](CloudAccountStatus status, const CloudError&) {
        if (status != CloudAccountStatus::Available)
            return;
        const int everyChange = CloudQuerySubscription::FiresOnRecordCreation |
                                CloudQuerySubscription::FiresOnRecordUpdate |
                                CloudQuerySubscription::FiresOnRecordDeletion;
        m_database.saveSubscription({subscriptionID, CloudQuery::current(recordType), everyChange}, nullptr);
        // Every server not deleted, and whatever the folder says of those listed here: a deletion, or no
        // record at all.
        m_database.performQuery(CloudQuery::current(recordType, storedUUIDs(m_defaults)),
                                [this](const QList<CloudRecord>& records, const CloudError& error) {
                                    if (error)
                                        return;
                                    processExistingRecords(records);
                                    performInitialSync(records);
                                });
    });
}

void OrvixCloudManager::processNotification(const CloudNotification& notification,
                                            std::function<void()> completion) {
    if (!syncEnabled() || notification.notificationType != CloudNotification::Query)
        return;
    m_database.fetchRecord(notification.recordName, [this, completion, name = notification.recordName](
                                                        const CloudRecord& record, const CloudError& error) {
        if (finished(name, error, m_lastFetchFailure)) {
            QList<ServerRecord::Fault> faults;
            const std::optional<ServerRecord> server = ServerRecord::read(record, &faults);
            // The record may be an older copy of its server, or be behind this computer: the newest record
            // of the server is merged, once what is behind is brought up to date, with those of the other
            // pushes of this turn.
            if (server && !server->uuid.startsWith(bonjourPrefix)) {
                m_toSync.insert(server->uuid);
                if (!m_mergeTimer.isActive())
                    m_mergeTimer.start();
            } else {
                processExistingRecords({record});
            }
        }
        if (completion)
            completion();
    });
}

void OrvixCloudManager::processExistingRecords(const QList<CloudRecord>& records) {
    if (!syncEnabled())
        return;
    m_unmerged.append(records);
    if (!m_mergeTimer.isActive())
        mergeSlice();
}

void OrvixCloudManager::mergeSlice() {
    if (!syncEnabled()) {
        m_unmerged.clear();
        m_toSync.clear();
        return;
    }
    if (m_unmerged.isEmpty()) {
        // Servers deleted here while the cloud still had them, records behind this computer and the servers
        // pushed, all in one operation.
        if (!m_toSync.isEmpty())
            sync(syncOf(std::exchange(m_toSync, {})));
        return;
    }
    m_deletedHere = deletedUUIDs(m_defaults);
    const qsizetype count = std::min<qsizetype>(mergeSliceSize, m_unmerged.size());
    for (qsizetype i = 0; i < count; ++i)
        mergeRecord(m_unmerged[i]);
    m_unmerged.remove(0, count);
    // Records that come meanwhile, a burst of pushes among them, wait for the next turn.
    m_mergeTimer.start();
}

void OrvixCloudManager::mergeRecord(const CloudRecord& record) {
    QList<ServerRecord::Fault> faults;
    const std::optional<ServerRecord> server = ServerRecord::read(record, &faults);
    for (const ServerRecord::Fault& fault : std::as_const(faults))
        reportFault(record, fault);
    // A discovered server is named by its own announcement: a record must not rename, redirect or
    // remove it, nor make a hand-entered server that takes its identity.
    if (!server || server->uuid.startsWith(bonjourPrefix))
        return;
    const QString& uuid = server->uuid;
    if (m_deletedHere.contains(uuid)) {
        if (server->deleted != 1)
            m_toSync.insert(uuid);
        return;
    }
    m_recordMap.insert(uuid, record.recordName());
    const ServerCore* local = m_servers.serverWithUUID(uuid);
    if (server->deleted == 1) {
        if (!local)
            return;
        m_servers.removeServerWithUUID(uuid);
        m_deletedHere.insert(uuid);
        // Its other records, should two computers have uploaded it.
        m_toSync.insert(uuid);
    } else if (local) {
        m_servers.updateServerWithSettings(server->settings());
        if (server->lastupdate.value_or(0) < local->lastchange() &&
            !ServerRecord::holdsServer(record, settingsOf(*local)))
            m_toSync.insert(uuid);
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

ServerRecordSync OrvixCloudManager::syncOf(const QSet<QString>& uuids) const {
    ServerRecordSync plan;
    plan.servers = uuids;
    plan.now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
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

void OrvixCloudManager::sync(const ServerRecordSync& plan) {
    // The search and the saves in one operation of the database: closing waits for it whole.
    m_database.modifyRecords(
        CloudQuery::about(recordType, plan.servers),
        [plan](const QList<CloudRecord>& records) { return plan.changes(records); },
        [this](const QList<CloudRecord>& newest, const CloudError& error) {
            finished({}, error, m_lastSaveFailure);
            processExistingRecords(newest);
        });
}

void OrvixCloudManager::performInitialSync(const QList<CloudRecord>& records) {
    if (!syncEnabled())
        return;
    QSet<QString> inCloud;
    for (const CloudRecord& record : records)
        inCloud.insert(record.objectForKey("uuid").toString());
    ServerRecordSync plan;
    plan.uploadMissing = true;
    for (const QVariant& entry : m_defaults.arrayForKey("servers")) {
        const QVariantMap settings = entry.toMap();
        const QString uuid = settings.value("uuid").toString();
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
    m_database.saveRecord(
        ServerRecordSync::newRecord(settings), [this](const CloudRecord& saved, const CloudError& error) {
            if (finished({}, error, m_lastSaveFailure))
                m_recordMap.insert(saved.objectForKey("uuid").toString(), saved.recordName());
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
    ServerRecordSync plan;
    plan.servers = {uuid};
    plan.deletedHere = {uuid};
    plan.now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    sync(plan);
}

bool OrvixCloudManager::finished(const QString& recordName, const CloudError& error, QString& lastFailure) {
    QString failure = error.description;
    if (!recordName.isEmpty())
        failure.replace(recordName, "*");
    if (failure != std::exchange(lastFailure, failure) && error)
        VNKConsoleLog("error " + error.description);
    return !error;
}
