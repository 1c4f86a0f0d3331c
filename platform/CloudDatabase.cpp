#include "platform/CloudDatabase.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

namespace {

CloudError invalidName(const QString& recordName) {
    return {CloudError::InvalidArguments, QStringLiteral("Invalid record name \"%1\"").arg(recordName)};
}

} // namespace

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
    , m_thread(new QThread)
    , m_worker(new CloudFolderWorker(m_folder, pushDelay)) {
    m_thread->setObjectName(QStringLiteral("cloud folder"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Signals, not calls into this object: a database destroyed meanwhile takes them with it.
    connect(m_worker, &CloudFolderWorker::accountChecked, this, &CloudDatabase::accountChecked,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordSaved, this, &CloudDatabase::recordSaved,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordFetched, this, &CloudDatabase::recordFetched,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordsModified, this, &CloudDatabase::recordsModified,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::scanned, this, &CloudDatabase::scanned, Qt::QueuedConnection);
    m_thread->start();
    // Once the application is gone, nothing posted reaches the worker any more: the shared database, which
    // goes after it, stops its worker as the application quits.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &CloudDatabase::stopWorker);
}

CloudDatabase::~CloudDatabase() {
    stopWorker();
}

void CloudDatabase::stopWorker() {
    if (!m_thread)
        return;
    QThread* thread = std::exchange(m_thread, nullptr);
    thread->requestInterruption();
    post([thread](CloudFolderWorker&) { thread->quit(); });
    // The worker goes with its thread: nothing is posted to it any more.
    m_worker = nullptr;
    if (!thread->wait(QDeadlineTimer(stopPatience))) {
        // Held by a file system that does not answer: it ends, and goes, once the call comes back.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // Unless it ended before the connection could see it.
        if (!thread->isFinished())
            return;
    }
    delete thread;
}

template <typename Completion, typename... Results>
void CloudDatabase::deliver(const Completion& completion, Results... results) {
    if (completion)
        QTimer::singleShot(0, this, [completion, results...] { completion(results...); });
}

template <typename Operation> void CloudDatabase::post(Operation operation) {
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, operation] { operation(*worker); }, Qt::QueuedConnection);
}

void CloudDatabase::accountStatus(AccountStatusCompletion completion) {
    m_accountChecks.append(std::move(completion));
    post([](CloudFolderWorker& worker) { worker.checkAccount(); });
}

void CloudDatabase::accountChecked(bool usable) {
    if (const AccountStatusCompletion completion = m_accountChecks.takeFirst())
        completion(usable ? CloudAccountStatus::Available : CloudAccountStatus::NoAccount, CloudError());
}

void CloudDatabase::saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) {
    m_subscriptions.removeIf([&](const CloudQuerySubscription& saved) {
        return saved.subscriptionID == subscription.subscriptionID;
    });
    m_subscriptions.append(subscription);
    post([](CloudFolderWorker& worker) { worker.watch(); });
    waitForScan([completion] {
        if (completion)
            completion(CloudError());
    });
    m_baselineRequest = m_scanRequests;
}

void CloudDatabase::performQuery(const CloudQuery& query, QueryCompletion completion) {
    waitForScan([this, query, completion] {
        if (completion)
            completion(query.recordsIn(m_contents), CloudError());
    });
}

void CloudDatabase::waitForScan(std::function<void()> waiter) {
    const quint64 request = ++m_scanRequests;
    m_scanWaiters.append({request, std::move(waiter)});
    post([request](CloudFolderWorker& worker) { worker.requestScan(request); });
}

void CloudDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    if (!CloudFolder::isValidRecordName(record.recordName())) {
        deliver(completion, CloudRecord(), invalidName(record.recordName()));
        return;
    }
    m_saves.append(std::move(completion));
    post([record](CloudFolderWorker& worker) { worker.saveRecord(record); });
}

void CloudDatabase::recordSaved(const CloudRecord& record, const std::optional<FileStamp>& stamp,
                                const QString& error) {
    // Known as written, so that the scans push nothing of it.
    if (stamp)
        m_contents.insert(record.recordName(), {*stamp, record});
    if (const RecordCompletion completion = m_saves.takeFirst()) {
        if (stamp)
            completion(record, CloudError());
        else
            completion(CloudRecord(), CloudError{CloudError::StorageFailure, error});
    }
}

void CloudDatabase::fetchRecord(const QString& recordName, RecordCompletion completion) {
    if (!CloudFolder::isValidRecordName(recordName)) {
        deliver(completion, CloudRecord(), invalidName(recordName));
        return;
    }
    m_fetches.append(std::move(completion));
    post([recordName](CloudFolderWorker& worker) { worker.fetchRecord(recordName); });
}

void CloudDatabase::recordFetched(const QString& recordName, const std::optional<CloudFolderEntry>& entry) {
    const RecordCompletion completion = m_fetches.takeFirst();
    if (!completion)
        return;
    CloudError error;
    if (!entry)
        error = {CloudError::UnknownItem, QStringLiteral("Record \"%1\" not found").arg(recordName)};
    else if (entry->record.isNull())
        error = {CloudError::StorageFailure, QStringLiteral("Record \"%1\" cannot be read").arg(recordName)};
    completion(entry ? entry->record : CloudRecord(), error);
}

void CloudDatabase::modifyRecords(const CloudQuery& query, RecordsChange change,
                                  ModifyCompletion completion) {
    m_modifications.append(std::move(completion));
    post([query, change](CloudFolderWorker& worker) { worker.modifyRecords(query, change); });
}

void CloudDatabase::recordsModified(const CloudFolderContents& saved, const QString& error) {
    // Known as written, so that the scans push nothing of them.
    for (auto entry = saved.cbegin(); entry != saved.cend(); ++entry)
        m_contents.insert(entry.key(), *entry);
    if (const ModifyCompletion completion = m_modifications.takeFirst()) {
        QList<CloudRecord> records;
        for (const CloudFolderEntry& entry : saved)
            records.append(entry.record);
        completion(records, error.isEmpty() ? CloudError() : CloudError{CloudError::StorageFailure, error});
    }
}

void CloudDatabase::scanned(const CloudFolderContents& contents, quint64 answeredRequest) {
    // The scan that answers a subscription sets what is known without pushing.
    if (m_baselineRequest != 0 && answeredRequest >= m_baselineRequest)
        m_baselineRequest = 0;
    else
        pushChanges(m_contents, contents);
    m_contents = contents;
    while (!m_scanWaiters.isEmpty() && m_scanWaiters.first().first <= answeredRequest)
        m_scanWaiters.takeFirst().second();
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
