#include "connection/OrvixCloudManager.h"

#include "connection/DeviceLog.h"
#include "connection/ServerManagerCore.h"
#include "connection/SettingsValue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

const QString OrvixCloudManager::accountChangedNotification = QStringLiteral("CKAccountChangedNotification");
const QString OrvixCloudManager::settingsChangedNotification = QStringLiteral("Settings-iCloudChanged");

namespace {

const QString recordType = QStringLiteral("Server");
const QString subscriptionID = QStringLiteral("Server-changes");
const QString bonjourPrefix = QStringLiteral("bonjour-");

// The record's fields from a server's settings, in the types the record keeps.
void writeSettings(CloudRecord& record, const QVariantMap& settings) {
    record.setObject(settings.value("name").toString(), "name");
    record.setObject(settings.value("address").toString(), "address");
    record.setObject(SettingsValue::toInteger(settings.value("port")), "port");
    record.setObject(SettingsValue::toDouble(settings.value("lastupdate")), "lastupdate");
    record.setObject(SettingsValue::toBool(settings.value("ssl_bypass")), "ssl_bypass");
}

CloudRecord newRecord(const QVariantMap& settings) {
    CloudRecord record(recordType);
    record.setObject(settings.value("uuid").toString(), "uuid");
    writeSettings(record, settings);
    return record;
}

} // namespace

OrvixCloudManager& OrvixCloudManager::sharedCloudManager(ServerManagerCore& servers) {
    static OrvixCloudManager manager(servers, UserDefaults::standardUserDefaults(),
                                     CloudDatabase::privateCloudDatabase(),
                                     NotificationCenter::defaultCenter());
    return manager;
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
        m_database.saveSubscription({subscriptionID, CloudQuery::all(recordType), everyChange}, nullptr);
        m_database.performQuery(CloudQuery::all(recordType),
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
        if (finished(name, error, m_lastFetchFailure))
            processExistingRecords({record});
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
        m_toMark.clear();
        return;
    }
    if (m_unmerged.isEmpty()) {
        // A server deleted here while the cloud still had it: the deletion reaches the cloud now.
        for (const QString& uuid : std::exchange(m_toMark, {}))
            delteServerWithUUID(uuid);
        return;
    }
    const QStringList deletedHere = m_defaults.objectForKey("deletedServers").toStringList();
    const qsizetype count = std::min<qsizetype>(mergeSliceSize, m_unmerged.size());
    for (qsizetype i = 0; i < count; ++i)
        mergeRecord(m_unmerged[i], deletedHere);
    m_unmerged.remove(0, count);
    // Records that come meanwhile, a burst of pushes among them, wait for the next turn.
    m_mergeTimer.start();
}

void OrvixCloudManager::mergeRecord(const CloudRecord& record, const QStringList& deletedHere) {
    QList<ServerRecord::Fault> faults;
    const std::optional<ServerRecord> server = ServerRecord::read(record, &faults);
    for (const ServerRecord::Fault& fault : std::as_const(faults))
        reportFault(record, fault);
    // A discovered server is named by its own announcement: a record must not rename, redirect or
    // remove it, nor make a hand-entered server that takes its identity.
    if (!server || server->uuid.startsWith(bonjourPrefix))
        return;
    const QString& uuid = server->uuid;
    if (deletedHere.contains(uuid)) {
        if (server->deleted == 0 && !m_toMark.contains(uuid))
            m_toMark.append(uuid);
        return;
    }
    m_recordMap.insert(uuid, record.recordName());
    const bool exists = m_servers.serverWithUUID(uuid) != nullptr;
    if (server->deleted == 1) {
        if (exists)
            m_servers.removeServerWithUUID(uuid);
    } else if (exists) {
        m_servers.updateServerWithSettings(server->settings());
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

void OrvixCloudManager::performInitialSync(const QList<CloudRecord>& records) {
    if (!syncEnabled())
        return;
    QSet<QString> inCloud;
    for (const CloudRecord& record : records)
        inCloud.insert(record.objectForKey("uuid").toString());
    QList<QVariantMap> missing;
    QSet<QString> missingUUIDs;
    for (const QVariant& entry : m_defaults.arrayForKey("servers")) {
        const QVariantMap settings = entry.toMap();
        const QString uuid = settings.value("uuid").toString();
        if (!uuid.isEmpty() && !inCloud.contains(uuid) && !missingUUIDs.contains(uuid)) {
            missing.append(settings);
            missingUUIDs.insert(uuid);
        }
    }
    if (missing.isEmpty())
        return;
    // The records merged are those of the first files only: a server is uploaded when no file of the
    // folder holds a record of it.
    m_database.modifyRecords(
        CloudQuery::matching(recordType, "uuid", missingUUIDs),
        [missing](const QList<CloudRecord>& present) {
            QSet<QString> uploaded;
            for (const CloudRecord& record : present)
                uploaded.insert(record.objectForKey("uuid").toString());
            QList<CloudRecord> made;
            for (const QVariantMap& settings : missing) {
                if (!uploaded.contains(settings.value("uuid").toString()))
                    made.append(newRecord(settings));
            }
            return made;
        },
        [this](const QList<CloudRecord>& saved, const CloudError& error) { uploaded(saved, error); });
}

void OrvixCloudManager::addServerWithSettings(const QVariantMap& settings) {
    if (!syncEnabled())
        return;
    const CloudRecord record = newRecord(settings);
    m_database.saveRecord(record, [this](const CloudRecord& saved, const CloudError& error) {
        uploaded(saved.isNull() ? QList<CloudRecord>() : QList<CloudRecord>{saved}, error);
    });
}

void OrvixCloudManager::uploaded(const QList<CloudRecord>& saved, const CloudError& error) {
    for (const CloudRecord& record : saved)
        m_recordMap.insert(record.objectForKey("uuid").toString(), record.recordName());
    finished({}, error, m_lastSaveFailure);
}

void OrvixCloudManager::updateServerWithSettings(const QVariantMap& settings) {
    if (!syncEnabled())
        return;
    // The search and the save in one operation of the database: closing waits for both.
    m_database.modifyRecords(
        CloudQuery::matching(recordType, "uuid", {settings.value("uuid").toString()}),
        [settings](QList<CloudRecord> records) {
            if (records.isEmpty())
                return records;
            writeSettings(records.first(), settings);
            return QList<CloudRecord>{records.first()};
        },
        [this](const QList<CloudRecord>&, const CloudError& error) {
            finished({}, error, m_lastSaveFailure);
        });
}

void OrvixCloudManager::delteServerWithUUID(const QString& uuid) {
    if (!syncEnabled())
        return;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    // Every record of the server, should two computers have uploaded it: one left unmarked would bring the
    // server back wherever it is merged.
    m_database.modifyRecords(
        CloudQuery::matching(recordType, "uuid", {uuid}),
        [now](QList<CloudRecord> records) {
            for (CloudRecord& record : records) {
                record.setObject(1, "deleted");
                record.setObject(now, "lastupdate");
            }
            return records;
        },
        [this](const QList<CloudRecord>&, const CloudError& error) {
            finished({}, error, m_lastSaveFailure);
        });
}

bool OrvixCloudManager::finished(const QString& recordName, const CloudError& error, QString& lastFailure) {
    QString failure = error.description;
    if (!recordName.isEmpty())
        failure.replace(recordName, "*");
    if (failure != std::exchange(lastFailure, failure) && error)
        VNKConsoleLog("error " + error.description);
    return !error;
}
