/*
 * Turns each operation into a closure queued to a worker on another thread, and hands the worker's
 * answer, a queued signal, to the completion that waits for it. Answers carry no request number
 * except for scans: each kind has its own list, filled at the back by the request and emptied from
 * the front by the answering slot, so the worker must answer each request once and in order. The
 * lists have no lock and belong to the thread of this object. Stopping the worker ends all of
 * this: later operations are dropped.
 */
#include "platform/CloudDatabase.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>


namespace {

int workersLeft = 0;

CloudError invalidName(const QString& recordName) {
    return {CloudError::InvalidArguments, QStringLiteral("Invalid record name \"%1\"").arg(recordName)};
}

// The push of a change, and the subscription option that asks for it.
std::pair<CloudNotification::Reason, int> pushOf(CloudFolderChange::Kind kind) {
    switch (kind) {
    case CloudFolderChange::Made:
        return {CloudNotification::RecordCreated, CloudQuerySubscription::FiresOnRecordCreation};
    case CloudFolderChange::Changed:
        return {CloudNotification::RecordUpdated, CloudQuerySubscription::FiresOnRecordUpdate};
    case CloudFolderChange::Removed:
        break;
    }
    return {CloudNotification::RecordDeleted, CloudQuerySubscription::FiresOnRecordDeletion};
}

} // namespace

QString CloudDatabase::standardFolderPath() {
    // The generic location contains no application name, so the folder does not change with the
    // program that asks.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/orvix-view/cloud";
}

int CloudDatabase::workersLeftRunning() {
    return workersLeft;
}

CloudDatabase::CloudDatabase(QString folder, std::chrono::milliseconds pushDelay,
                             CloudRecordSummarizer summarize, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_thread(new QThread)
    , m_worker(new CloudFolderWorker(m_folder, std::move(summarize), pushDelay)) {
    m_thread->setObjectName(QStringLiteral("cloud folder"));
    // Calls posted to the worker run on the thread from here on. Qt refuses to move an object that
    // has a parent, so the worker must be made without one.
    m_worker->moveToThread(m_thread);
    // Qt still carries out deferred deletions as a thread finishes, so the worker is destroyed on
    // its own thread, after its last call.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Signals, not calls into this object: a database destroyed meanwhile takes them with it.
    connect(m_worker, &CloudFolderWorker::accountChecked, this, &CloudDatabase::accountChecked,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordSaved, this, &CloudDatabase::recordSaved,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordFetched, this, &CloudDatabase::recordFetched,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::queryAnswered, this, &CloudDatabase::queryAnswered,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::recordsModified, this, &CloudDatabase::recordsModified,
            Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::scanned, this, &CloudDatabase::scanned, Qt::QueuedConnection);
    connect(m_worker, &CloudFolderWorker::changed, this, &CloudDatabase::pushChanges, Qt::QueuedConnection);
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
    // Clearing m_thread first makes a second call return at once, as when the destructor follows
    // aboutToQuit.
    QThread* thread = std::exchange(m_thread, nullptr);
    thread->requestInterruption();
    // The quit goes through the queue, behind the operations already posted; called directly, it
    // could end the event loop with saves still waiting. It must be posted before m_worker is
    // cleared, as post() does nothing afterwards.
    post([thread](CloudFolderWorker&) { thread->quit(); });
    // The worker goes with its thread: nothing is posted to it any more.
    m_worker = nullptr;
    bool ended = thread->wait(QDeadlineTimer(stopNotice));
    if (!ended) {
        qCInfo(lcCloud).noquote() << QStringLiteral(
                                         "The cloud folder %1 is slow: up to %2 seconds are given to "
                                         "it to take the changes asked for.")
                                         .arg(m_folder)
                                         .arg(stopPatience.count());
        // 5 − 1 = 4 seconds more, so that both waits together keep to stopPatience.
        ended = thread->wait(QDeadlineTimer(stopPatience - stopNotice));
    }
    if (ended) {
        delete thread;
        return;
    }
    qCWarning(lcCloud).noquote()
        << QStringLiteral(
               "The cloud folder %1 did not answer within %2 seconds: what it was still to take is "
               "written there at the next start.")
               .arg(m_folder)
               .arg(stopPatience.count());
    // Held by a file system that does not answer: it ends, and goes, once the call comes back, unless the
    // program ended before. Counted for good: even once it ended, its last steps may still run.
    ++workersLeft;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Unless it ended before the connection could see it.
    if (thread->isFinished())
        delete thread;
}

template <typename Completion, typename... Results>
void CloudDatabase::deliver(const Completion& completion, Results... results) {
    // The results are captured by value, as the caller's are gone when the timer fires. With this
    // object as the context, its destruction cancels the call.
    if (completion)
        QTimer::singleShot(0, this, [completion, results...] { completion(results...); });
}

template <typename Operation> void CloudDatabase::post(Operation operation) {
    // The completion already listed for a dropped operation is never called.
    if (!m_worker)
        return;
    // The pointer is copied into the closure because m_worker may be null by the time it runs.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, operation] { operation(*worker); }, Qt::QueuedConnection);
}

void CloudDatabase::accountStatus(AccountStatusCompletion completion) {
    // An empty completion is listed too: it holds the place, so that later answers meet their own
    // completions.
    m_accountChecks.append(std::move(completion));
    post([](CloudFolderWorker& worker) { worker.checkAccount(); });
}

void CloudDatabase::accountChecked(bool usable) {
    // Taken off the list before it is called, so a completion may ask again.
    if (const AccountStatusCompletion completion = m_accountChecks.takeFirst())
        completion(usable ? CloudAccountStatus::Available : CloudAccountStatus::NoAccount, CloudError());
}

void CloudDatabase::saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) {
    // Keeps one entry per identifier; a second one would push each change twice.
    m_subscriptions.removeIf([&](const CloudQuerySubscription& saved) {
        return saved.subscriptionID == subscription.subscriptionID;
    });
    m_subscriptions.append(subscription);
    const quint64 request = ++m_scanRequests;
    m_scanWaiters.append({request, std::move(completion)});
    post([request](CloudFolderWorker& worker) {
        // Watching starts before the scan: the other way round, a change made between the two
        // could go unnoticed.
        worker.watch();
        worker.requestScan(request);
    });
}

void CloudDatabase::scanned(quint64 answeredRequest) {
    // One scan may answer several requests: with 3, 4 and 5 waiting, an answer of 4 completes 3
    // and 4 and leaves 5. Requests are numbered upwards, so the first waiter is the oldest.
    while (!m_scanWaiters.isEmpty() && m_scanWaiters.first().first <= answeredRequest) {
        if (const ErrorCompletion completion = m_scanWaiters.takeFirst().second)
            completion(CloudError());
    }
}

void CloudDatabase::performQuery(const CloudQuery& query, QueryCompletion completion) {
    m_queries.append(std::move(completion));
    post([query](CloudFolderWorker& worker) { worker.answerQuery(query); });
}

void CloudDatabase::queryAnswered(const QList<CloudRecord>& records) {
    if (const QueryCompletion completion = m_queries.takeFirst())
        completion(records, CloudError());
}

void CloudDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    // A refused name must not enter m_saves: no answer would come to take its completion off, and
    // each later save would be answered to the wrong one.
    if (!CloudFolder::isValidRecordName(record.recordName())) {
        deliver(completion, CloudRecord(), invalidName(record.recordName()));
        return;
    }
    m_saves.append(std::move(completion));
    post([record](CloudFolderWorker& worker) { worker.saveRecord(record); });
}

void CloudDatabase::recordSaved(const CloudRecord& record, const QString& error) {
    if (const RecordCompletion completion = m_saves.takeFirst()) {
        // An empty error text means success. After a failure the completion gets an empty record,
        // not the one it tried to save.
        if (error.isEmpty())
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
    // No entry means that there is no file; an entry with a null record means a file that could
    // not be read or parsed.
    CloudError error;
    if (!entry)
        error = {CloudError::UnknownItem, QStringLiteral("Record \"%1\" not found").arg(recordName)};
    else if (entry->record.isNull())
        error = {CloudError::StorageFailure, QStringLiteral("Record \"%1\" cannot be read").arg(recordName)};
    completion(entry ? entry->record : CloudRecord(), error);
}

void CloudDatabase::modifyRecords(const CloudQuery& query, RecordsChange change, QueryCompletion completion) {
    m_modifications.append(std::move(completion));
    post([query, change](CloudFolderWorker& worker) { worker.modifyRecords(query, change); });
}

void CloudDatabase::recordsModified(const QList<CloudRecord>& newest, const QString& error) {
    // Unlike a failed saveRecord, this hands over the records along with the error.
    if (const QueryCompletion completion = m_modifications.takeFirst())
        completion(newest, error.isEmpty() ? CloudError() : CloudError{CloudError::StorageFailure, error});
}

void CloudDatabase::pushChanges(const QList<CloudFolderChange>& changes) {
    for (const CloudFolderChange& change : changes) {
        const auto [reason, option] = pushOf(change.kind);
        for (const CloudQuerySubscription& subscription : std::as_const(m_subscriptions)) {
            // Options are bits: with 5 (creation 1 and deletion 4) a changed record, option 2,
            // gives 5 & 2 = 0 and no push, while a removed one gives 4 and is pushed. Of the query
            // only the record type counts here, and each matching subscription gets a push of its
            // own.
            if ((subscription.options & option) && subscription.query.recordType == change.recordType)
                emit notificationReceived(
                    {CloudNotification::Query, reason, subscription.subscriptionID, change.recordName});
        }
    }
}
