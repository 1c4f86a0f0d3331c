#include "platform/CloudDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why no watch can be set on the folder now, in the system's words; empty when one can.
QString watchFailure(const QString& folder) {
    const int watches = ::inotify_init1(IN_CLOEXEC);
    if (watches < 0)
        return qt_error_string(errno);
    const int watch =
        ::inotify_add_watch(watches, QFile::encodeName(folder).constData(), IN_ONLYDIR | IN_CREATE);
    const int error = errno;
    ::close(watches);
    if (watch >= 0)
        return {};
    // What the system says of it, "No space left on device", would send the user to the wrong place.
    return error == ENOSPC ? QStringLiteral("the system's limit of file watches is reached")
                           : qt_error_string(error);
}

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
    connect(&m_folderTimer, &QTimer::timeout, this, &CloudDatabase::checkFolder);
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
    watchFolder();
    m_folderTimer.start(folderCheckInterval);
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
    if (!m_subscriptions.isEmpty()) {
        // A watch set again may have come after changes that this scan did not see.
        if (watchFolder())
            m_scanAgain = true;
        if (m_watchFailure.isEmpty())
            watchRecordFiles(m_contents, contents);
    }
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

void CloudDatabase::checkFolder() {
    // Without a watch, changes are seen only by looking.
    if (watchFolder() || !m_watchFailure.isEmpty())
        requestScan();
}

bool CloudDatabase::watchFolder() {
    const QByteArray path = QFile::encodeName(m_folder.path());
    struct stat status;
    const bool exists = ::stat(path.constData(), &status) == 0;
    const QString missing = exists ? QString() : qt_error_string(errno);
    const FolderIdentity identity{exists ? status.st_dev : 0, exists ? status.st_ino : 0};
    if (!m_watcher.directories().isEmpty() && exists && identity == m_watchedFolder)
        return false;
    // The folder was removed, renamed or replaced, with the files whose watches the new one needs; no event
    // told of a rename.
    if (const QStringList watched = m_watcher.directories() + m_watcher.files(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    m_watchedRecords.clear();
    // Tried first on a watch of its own, which says why it fails: Qt's would only print it at every try.
    QString failure = exists ? watchFailure(m_folder.path()) : missing;
    if (failure.isEmpty() && m_watcher.addPath(m_folder.path())) {
        m_watchedFolder = identity;
        m_watchFailure.clear();
        return true;
    }
    if (failure.isEmpty())
        failure = QStringLiteral("the watch was refused");
    if (failure != m_watchFailure)
        qCWarning(lcCloud).noquote() << QStringLiteral(
                                            "The cloud folder %1 cannot be watched (%2): it is looked "
                                            "at every %3 seconds until it can.")
                                            .arg(m_folder.path(), failure)
                                            .arg(folderCheckInterval.count());
    m_watchFailure = failure;
    return false;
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
