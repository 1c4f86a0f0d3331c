#include "platform/CloudDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

CloudError invalidName(const QString& recordName) {
    return {CloudError::InvalidArguments, QStringLiteral("Invalid record name \"%1\"").arg(recordName)};
}

} // namespace

bool CloudQuery::matches(const CloudRecord& record) const {
    return record.recordType() == recordType && (key.isEmpty() || record.objectForKey(key) == value);
}

CloudDatabase& CloudDatabase::privateCloudDatabase() {
    static CloudDatabase database(standardFolderPath());
    return database;
}

QString CloudDatabase::standardFolderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/orvix-view/cloud";
}

CloudDatabase::CloudDatabase(QString folder, std::chrono::milliseconds pushDelay, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_pushDelay(pushDelay) {
    m_scanTimer.setSingleShot(true);
    connect(&m_scanTimer, &QTimer::timeout, this, &CloudDatabase::requestScan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CloudDatabase::scheduleScan);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CloudDatabase::scheduleScan);
}

CloudDatabase::~CloudDatabase() {
    if (m_scan.joinable())
        m_scan.join();
}

template <typename Completion, typename... Results>
void CloudDatabase::deliver(const Completion& completion, Results... results) {
    if (completion)
        QTimer::singleShot(0, this, [completion, results...] { completion(results...); });
}

void CloudDatabase::accountStatus(AccountStatusCompletion completion) {
    const bool usable = QDir().mkpath(m_folder.path()) && QFileInfo(m_folder.path()).isWritable();
    deliver(completion, usable ? CloudAccountStatus::Available : CloudAccountStatus::NoAccount, CloudError());
}

void CloudDatabase::saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) {
    m_subscriptions.removeIf([&](const CloudQuerySubscription& saved) {
        return saved.subscriptionID == subscription.subscriptionID;
    });
    m_subscriptions.append(subscription);
    QDir().mkpath(m_folder.path());
    if (m_watcher.directories().isEmpty())
        m_watcher.addPath(m_folder.path());
    m_nextScanIsBaseline = true;
    m_nextScanWaiters.append([completion] {
        if (completion)
            completion(CloudError());
    });
    requestScan();
}

void CloudDatabase::performQuery(const CloudQuery& query, QueryCompletion completion) {
    m_nextScanWaiters.append([this, query, completion] {
        if (completion)
            completion(recordsMatching(query), CloudError());
    });
    requestScan();
}

QList<CloudRecord> CloudDatabase::recordsMatching(const CloudQuery& query) const {
    QList<CloudRecord> records;
    for (const CloudFolderEntry& entry : m_contents) {
        if (!entry.record.isNull() && query.matches(entry.record))
            records.append(entry.record);
    }
    return records;
}

void CloudDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    if (!CloudFolder::isValidRecordName(record.recordName())) {
        deliver(completion, CloudRecord(), invalidName(record.recordName()));
        return;
    }
    QString error;
    const std::optional<FileStamp> stamp = m_folder.write(record, &error);
    if (!stamp) {
        deliver(completion, CloudRecord(), CloudError{CloudError::StorageFailure, error});
        return;
    }
    // Known as written, so that the scans push nothing of it.
    m_contents.insert(record.recordName(), {*stamp, record});
    if (m_scanning)
        m_savedDuringScan.insert(record.recordName());
    deliver(completion, record, CloudError());
}

void CloudDatabase::fetchRecord(const QString& recordName, RecordCompletion completion) {
    if (!CloudFolder::isValidRecordName(recordName)) {
        deliver(completion, CloudRecord(), invalidName(recordName));
        return;
    }
    const std::optional<CloudFolderEntry> entry = m_folder.read(recordName);
    CloudError error;
    if (!entry)
        error = {CloudError::UnknownItem, QStringLiteral("Record \"%1\" not found").arg(recordName)};
    else if (entry->record.isNull())
        error = {CloudError::StorageFailure, QStringLiteral("Record \"%1\" cannot be read").arg(recordName)};
    deliver(completion, entry ? entry->record : CloudRecord(), error);
}

void CloudDatabase::scheduleScan() {
    if (m_subscriptions.isEmpty())
        return;
    if (!m_scanTimer.isActive()) {
        m_firstUnscannedChange.start();
        m_scanTimer.start(m_pushDelay);
        return;
    }
    const std::chrono::milliseconds waited(m_firstUnscannedChange.elapsed());
    m_scanTimer.start(std::clamp(4 * m_pushDelay - waited, std::chrono::milliseconds(0), m_pushDelay));
}

void CloudDatabase::requestScan() {
    if (m_scanning)
        m_scanAgain = true;
    else
        startScan();
}

void CloudDatabase::startScan() {
    m_scanning = true;
    m_scanAgain = false;
    m_scanIsBaseline = std::exchange(m_nextScanIsBaseline, false);
    m_scanWaiters = std::exchange(m_nextScanWaiters, {});
    m_savedDuringScan.clear();
    m_scan = std::thread([this, folder = m_folder, previous = m_contents] {
        QMetaObject::invokeMethod(
            this, [this, contents = folder.scan(previous)]() mutable { scanFinished(std::move(contents)); },
            Qt::QueuedConnection);
    });
}

void CloudDatabase::scanFinished(CloudFolderContents contents) {
    m_scan.join();
    m_scanning = false;
    for (const QString& recordName : std::as_const(m_savedDuringScan))
        contents.insert(recordName, m_contents.value(recordName));
    if (!m_scanIsBaseline)
        pushChanges(m_contents, contents);
    if (!m_subscriptions.isEmpty())
        watchRecordFiles(m_contents, contents);
    m_contents = std::move(contents);

    for (const std::function<void()>& waiter : std::exchange(m_scanWaiters, {}))
        waiter();
    if (m_scanAgain && !m_scanning)
        startScan();
}

void CloudDatabase::pushChanges(const CloudFolderContents& before, const CloudFolderContents& after) {
    if (m_subscriptions.isEmpty())
        return;
    for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
        if (entry->record.isNull())
            continue;
        const auto known = before.constFind(entry.key());
        if (known == before.cend() || known->record.isNull())
            pushChange(entry.key(), CloudNotification::RecordCreated, entry->record);
        else if (known->stamp != entry->stamp && known->record != entry->record)
            pushChange(entry.key(), CloudNotification::RecordUpdated, entry->record);
    }
    for (auto gone = before.cbegin(); gone != before.cend(); ++gone) {
        if (!gone->record.isNull() && !after.contains(gone.key()))
            pushChange(gone.key(), CloudNotification::RecordDeleted, gone->record);
    }
}

void CloudDatabase::pushChange(const QString& recordName, CloudNotification::Reason reason,
                               const CloudRecord& record) {
    const int flag =
        reason == CloudNotification::RecordCreated   ? CloudQuerySubscription::FiresOnRecordCreation
        : reason == CloudNotification::RecordUpdated ? CloudQuerySubscription::FiresOnRecordUpdate
                                                     : CloudQuerySubscription::FiresOnRecordDeletion;
    for (const CloudQuerySubscription& subscription : std::as_const(m_subscriptions)) {
        if ((subscription.options & flag) && subscription.query.matches(record))
            emit notificationReceived(
                {CloudNotification::Query, reason, subscription.subscriptionID, recordName});
    }
}

void CloudDatabase::watchRecordFiles(const CloudFolderContents& before, const CloudFolderContents& after) {
    // A file's watch sees writes in place, which the folder's does not; a file replaced by a rename lost its
    // watch with its old version. Only the records' files are watched: the watches stay within the cap.
    const auto changed = [&](const QString& recordName) {
        return before.value(recordName).stamp != after.value(recordName).stamp;
    };
    QStringList unwatched;
    for (auto watched = m_watchedRecords.begin(); watched != m_watchedRecords.end();) {
        if (after.value(*watched).record.isNull() || changed(*watched)) {
            unwatched.append(m_folder.recordPath(*watched));
            watched = m_watchedRecords.erase(watched);
        } else {
            ++watched;
        }
    }
    if (!unwatched.isEmpty())
        m_watcher.removePaths(unwatched);
    QStringList watched;
    for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
        if (!entry->record.isNull() && !m_watchedRecords.contains(entry.key())) {
            m_watchedRecords.insert(entry.key());
            watched.append(m_folder.recordPath(entry.key()));
        }
    }
    if (!watched.isEmpty())
        m_watcher.addPaths(watched);
}
