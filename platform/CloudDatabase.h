#pragma once

#include "platform/CloudFolderWorker.h"
#include "platform/CloudQuery.h"
#include "platform/CloudRecord.h"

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
// folder's watcher turns changes made by others into pushes; a folder removed and made again is watched
// again, and while it or a record file cannot be watched it is looked at every few seconds. The folder's
// file system is touched only on a worker thread of the database's own (`CloudFolderWorker`), which runs the
// operations in the order they were asked for and reads only the files that changed since the last scan;
// what the database keeps is the records those files mean. Every operation calls its completion (which may
// be empty) later from the event loop, never inside the call: a query and a subscription once a scan that
// started after them has finished. A query answers with the records of the cap's first files; a
// modification finds every record of the folder.
// Operations are virtual so that tests can watch the calls.
class CloudDatabase : public QObject {
    Q_OBJECT
public:
    // The database in the user's data folder.
    static CloudDatabase& privateCloudDatabase();
    static QString standardFolderPath();

    // Changes seen in the folder are pushed once it has been quiet for the push delay, or at the latest four
    // push delays after the first of them, however many follow: a folder that a sync tool keeps busy is
    // still merged while it changes.
    explicit CloudDatabase(QString folder,
                           std::chrono::milliseconds pushDelay = std::chrono::milliseconds(250),
                           QObject* parent = nullptr);
    // Calls no completion, as none is called once the application quits. The saves and modifications asked
    // for are written first; scans, fetches and account checks not begun are given up. A worker that a hung
    // file system still holds after a few seconds is left to end, and be deleted, by itself.
    ~CloudDatabase() override;

    const QString& folder() const { return m_folder; }

    using AccountStatusCompletion = std::function<void(CloudAccountStatus, const CloudError&)>;
    using ErrorCompletion = std::function<void(const CloudError&)>;
    using RecordCompletion = std::function<void(const CloudRecord&, const CloudError&)>;
    using QueryCompletion = std::function<void(const QList<CloudRecord>&, const CloudError&)>;
    using RecordsChange = CloudFolderWorker::RecordsChange;
    // The records saved, and the error of a save that failed.
    using ModifyCompletion = std::function<void(const QList<CloudRecord>&, const CloudError&)>;

    // Available while the folder exists (or can be made) and can be written.
    virtual void accountStatus(AccountStatusCompletion completion);
    // Replaces a subscription of the same identifier and starts watching the folder: what it holds by the
    // completion is known, changes from then on are pushed.
    virtual void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion);
    // A record file that cannot be read is logged and left out, never deleted.
    virtual void performQuery(const CloudQuery& query, QueryCompletion completion);
    virtual void saveRecord(const CloudRecord& record, RecordCompletion completion);
    virtual void fetchRecord(const QString& recordName, RecordCompletion completion);
    // Hands every record of the folder that the query matches, however many the folder holds, to the change,
    // and saves the records it returns: all in one operation, which the database's going away waits for
    // whole. The change runs on the database's own thread and may use nothing but what it holds.
    virtual void modifyRecords(const CloudQuery& query, RecordsChange change, ModifyCompletion completion);

signals:
    void notificationReceived(const CloudNotification& notification);

private:
    static constexpr std::chrono::seconds stopPatience{5};

    void stopWorker();
    template <typename Completion, typename... Results>
    void deliver(const Completion& completion, Results... results);
    // Runs the operation on the worker's thread after those asked for before.
    template <typename Operation> void post(Operation operation);
    void waitForScan(std::function<void()> waiter);

    void accountChecked(bool usable);
    void recordSaved(const CloudRecord& record, const std::optional<FileStamp>& stamp, const QString& error);
    void recordFetched(const QString& recordName, const std::optional<CloudFolderEntry>& entry);
    void recordsModified(const CloudFolderContents& saved, const QString& error);
    void scanned(const CloudFolderContents& contents, quint64 answeredRequest);
    void pushChanges(const CloudFolderContents& before, const CloudFolderContents& after);
    void pushChange(const QString& recordName, CloudNotification::Reason reason, const CloudRecord& record);

    const QString m_folder;
    QList<CloudQuerySubscription> m_subscriptions;
    // Until the worker stops.
    QThread* m_thread;
    // Lives on the thread and goes with it.
    CloudFolderWorker* m_worker;
    // What the folder held at the last scan, with the records this database saved since.
    CloudFolderContents m_contents;
    // The completions of what the worker does, each kind answered in the order asked.
    QList<AccountStatusCompletion> m_accountChecks;
    QList<RecordCompletion> m_saves;
    QList<RecordCompletion> m_fetches;
    QList<ModifyCompletion> m_modifications;
    // Queries and subscriptions wait for the scan that answers their request.
    quint64 m_scanRequests = 0;
    QList<std::pair<quint64, std::function<void()>>> m_scanWaiters;
    // The request of the last subscription while the scan that answers it, which pushes nothing, is awaited.
    quint64 m_baselineRequest = 0;
};
