#pragma once

#include "platform/CloudFolderWorker.h"
#include "platform/CloudQuery.h"
#include "platform/CloudRecord.h"
#include "platform/CloudRecordSummary.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>

#include <chrono>
#include <functional>

enum class CloudAccountStatus { CouldNotDetermine = 0, Available = 1, Restricted = 2, NoAccount = 3 };

struct CloudError {
    enum Code { None, UnknownItem, InvalidArguments, StorageFailure };
    Code code = None;
    QString description;

    explicit operator bool() const { return code != None; }
};

struct CloudQuerySubscription {
    enum Option { FiresOnRecordCreation = 1, FiresOnRecordUpdate = 2, FiresOnRecordDeletion = 4 };
    QString subscriptionID;
    CloudQuery query;
    int options = 0;
};

// A push: a record that a subscription watches was created, changed or deleted elsewhere.
struct CloudNotification {
    enum Type { Query = 1, Database = 4 };
    enum Reason { RecordCreated = 1, RecordUpdated = 2, RecordDeleted = 3 };
    Type notificationType = Query;
    Reason queryNotificationReason = RecordUpdated;
    QString subscriptionID;
    QString recordName;
};

// The user's private cloud database, kept as a folder of one JSON file per record (`CloudFolder`). A user
// who syncs the folder between computers with any file-sync tool shares the records between them; the
// folder's watch turns changes made by others into pushes; a folder removed and made again is watched
// again, and while it cannot be watched it is looked at every few seconds. The folder's
// file system is touched only on a worker thread of the database's own (`CloudFolderWorker`), which runs the
// operations in the order they were asked for and keeps an index of every record file: what each record is
// about, how new it is and whether it is a deletion (`CloudRecordSummary`). Queries and modifications pick
// records through it, so that what they cost does not grow with the records of things deleted long ago.
// Every operation calls its completion (which may be empty) later from the event loop, never inside the
// call: a query and a subscription once a scan that started after them has finished.
// Operations are virtual so that tests can watch the calls.
class CloudDatabase : public QObject {
    Q_OBJECT
public:
    static QString standardFolderPath();
    // Databases whose worker a hung file system held when they went: the program must then end without
    // running what the worker may still use.
    static int workersLeftRunning();

    static constexpr std::chrono::milliseconds standardPushDelay{250};

    // Changes seen in the folder are pushed once it has been quiet for the push delay, or at the latest four
    // push delays after the first of them, however many follow: a folder that a sync tool keeps busy is
    // still merged while it changes. Its records tell what they are about by the summarizer.
    explicit CloudDatabase(QString folder, std::chrono::milliseconds pushDelay = standardPushDelay,
                           CloudRecordSummarizer summarize = &CloudRecordSummary::ofItsOwn,
                           QObject* parent = nullptr);
    // Calls no completion, as none is called once the application quits. The saves and modifications asked
    // for are written first; queries, scans, fetches and account checks not done are given up. A worker that
    // a hung file system still holds after a few seconds is left to end, and be deleted, by itself.
    ~CloudDatabase() override;

    const QString& folder() const { return m_folder; }

    using AccountStatusCompletion = std::function<void(CloudAccountStatus, const CloudError&)>;
    using ErrorCompletion = std::function<void(const CloudError&)>;
    using RecordCompletion = std::function<void(const CloudRecord&, const CloudError&)>;
    using QueryCompletion = std::function<void(const QList<CloudRecord>&, const CloudError&)>;
    using RecordsChange = CloudFolderWorker::RecordsChange;

    // Available while the folder exists (or can be made) and can be written.
    virtual void accountStatus(AccountStatusCompletion completion);
    // Replaces a subscription of the same identifier and starts watching the folder: what it holds by the
    // completion is known, changes from then on are pushed.
    virtual void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion);
    // A record file that cannot be read is logged and left out, never deleted.
    virtual void performQuery(const CloudQuery& query, QueryCompletion completion);
    virtual void saveRecord(const CloudRecord& record, RecordCompletion completion);
    virtual void fetchRecord(const QString& recordName, RecordCompletion completion);
    // Hands the records that the query picks, as their files are now, to the change, and saves the records
    // it returns: all in one operation, which the database's going away waits for whole; only the files of
    // those records are read. The change runs on the database's own thread and may use nothing but what it
    // holds. The completion has the newest record of each thing of the query after the change (the
    // completion of a query of every record of some things, say) and the error of a save that failed.
    virtual void modifyRecords(const CloudQuery& query, RecordsChange change, QueryCompletion completion);

signals:
    void notificationReceived(const CloudNotification& notification);

private:
    static constexpr std::chrono::seconds stopPatience{5};
    // Beyond it, the wait is said: the folder is slow.
    static constexpr std::chrono::seconds stopNotice{1};

    void stopWorker();
    template <typename Completion, typename... Results>
    void deliver(const Completion& completion, Results... results);
    // Runs the operation on the worker's thread after those asked for before.
    template <typename Operation> void post(Operation operation);

    void accountChecked(bool usable);
    void recordSaved(const CloudRecord& record, const QString& error);
    void recordFetched(const QString& recordName, const std::optional<CloudFolderEntry>& entry);
    void queryAnswered(const QList<CloudRecord>& records);
    void recordsModified(const QList<CloudRecord>& newest, const QString& error);
    void scanned(quint64 answeredRequest);
    void pushChanges(const QList<CloudFolderChange>& changes);

    const QString m_folder;
    QList<CloudQuerySubscription> m_subscriptions;
    // Until the worker stops.
    QThread* m_thread;
    // Lives on the thread and goes with it.
    CloudFolderWorker* m_worker;
    // The completions of what the worker does, each kind answered in the order asked.
    QList<AccountStatusCompletion> m_accountChecks;
    QList<RecordCompletion> m_saves;
    QList<RecordCompletion> m_fetches;
    QList<QueryCompletion> m_queries;
    QList<QueryCompletion> m_modifications;
    // Subscriptions wait for the scan that answers their request.
    quint64 m_scanRequests = 0;
    QList<std::pair<quint64, ErrorCompletion>> m_scanWaiters;
};
