#pragma once

#include "platform/CloudFolder.h"
#include "platform/CloudRecord.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <thread>

enum class CloudAccountStatus { CouldNotDetermine = 0, Available = 1, Restricted = 2, NoAccount = 3 };

struct CloudError {
    enum Code { None, UnknownItem, InvalidArguments, StorageFailure };
    Code code = None;
    QString description;

    explicit operator bool() const { return code != None; }
};

// Records of one type, all of them or those whose field equals a value.
struct CloudQuery {
    QString recordType;
    QString key;
    QVariant value;

    static CloudQuery all(const QString& recordType) { return {recordType, {}, {}}; }
    static CloudQuery matching(const QString& recordType, const QString& key, const QVariant& value) {
        return {recordType, key, value};
    }
    bool matches(const CloudRecord& record) const;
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
// again, and while it cannot be watched it is looked at every few seconds. The folder is scanned on a worker
// thread, which reads only the files that changed since the last scan; what the database keeps is the records
// those files mean. Every operation calls its completion (which may be empty) later from the event loop,
// never inside the call: a query and a subscription once a scan that started after them has finished, the
// others at once.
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
    ~CloudDatabase() override;

    // How often the folder is looked at: whether it is still the one watched (a folder renamed away tells
    // nothing) and, while it cannot be watched (gone, or the system's limit of watches reached), what it
    // holds.
    static constexpr std::chrono::seconds folderCheckInterval{2};

    const QString& folder() const { return m_folder.path(); }

    using AccountStatusCompletion = std::function<void(CloudAccountStatus, const CloudError&)>;
    using ErrorCompletion = std::function<void(const CloudError&)>;
    using RecordCompletion = std::function<void(const CloudRecord&, const CloudError&)>;
    using QueryCompletion = std::function<void(const QList<CloudRecord>&, const CloudError&)>;

    // Available while the folder exists (or can be made) and can be written.
    virtual void accountStatus(AccountStatusCompletion completion);
    // Replaces a subscription of the same identifier and starts watching the folder: what it holds by the
    // completion is known, changes from then on are pushed.
    virtual void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion);
    // A record file that cannot be read is logged and left out, never deleted.
    virtual void performQuery(const CloudQuery& query, QueryCompletion completion);
    virtual void saveRecord(const CloudRecord& record, RecordCompletion completion);
    virtual void fetchRecord(const QString& recordName, RecordCompletion completion);

signals:
    void notificationReceived(const CloudNotification& notification);

private:
    template <typename Completion, typename... Results>
    void deliver(const Completion& completion, Results... results);

    void scheduleScan();
    void requestScan();
    void startScan();
    void scanFinished(CloudFolderContents contents);
    QList<CloudRecord> recordsMatching(const CloudQuery& query) const;
    void pushChanges(const CloudFolderContents& before, const CloudFolderContents& after);
    void pushChange(const QString& recordName, CloudNotification::Reason reason, const CloudRecord& record);
    void checkFolder();
    // Watches the folder at the path when it is not watched yet; true when a watch was set.
    bool watchFolder();
    void watchRecordFiles(const CloudFolderContents& before, const CloudFolderContents& after);

    CloudFolder m_folder;
    QList<CloudQuerySubscription> m_subscriptions;
    QFileSystemWatcher m_watcher;
    const std::chrono::milliseconds m_pushDelay;
    QTimer m_scanTimer;
    // When the first change that no scan has seen yet came.
    QElapsedTimer m_firstUnscannedChange;
    // What the folder held at the last scan, with the records this database wrote since.
    CloudFolderContents m_contents;
    // The scan on a worker thread, joined when its contents arrive.
    std::thread m_scan;
    bool m_scanning = false;
    // A change or a query came while a scan was under way.
    bool m_scanAgain = false;
    // The next scan, or the one under way, sets what is known without pushing.
    bool m_nextScanIsBaseline = false;
    bool m_scanIsBaseline = false;
    // Records written while the scan under way may have read their files' earlier versions.
    QSet<QString> m_savedDuringScan;
    // The records whose files are watched.
    QSet<QString> m_watchedRecords;
    // Checks the folder every few seconds; the folder watched, by its device and inode; why none is.
    QTimer m_folderTimer;
    using FolderIdentity = std::pair<quint64, quint64>;
    FolderIdentity m_watchedFolder;
    QString m_watchFailure;
    // What waits for the scan under way (queries, saved subscriptions), and what waits for the next one.
    QList<std::function<void()>> m_scanWaiters;
    QList<std::function<void()>> m_nextScanWaiters;
};
