#pragma once

#include "platform/CloudRecord.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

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

// The user's private cloud database, kept as a folder of one JSON file per record. A user who syncs the
// folder between computers with any file-sync tool shares the records between them; the folder's watcher
// turns changes made by others into pushes. Every operation does its work at once and calls its
// completion (which may be empty) later from the event loop, never inside the call. Operations are
// virtual so that tests can watch the calls.
class CloudDatabase : public QObject {
    Q_OBJECT
public:
    // The database in the user's data folder.
    static CloudDatabase& privateCloudDatabase();
    static QString standardFolderPath();

    // Changes seen in the folder are pushed once it has been quiet for the push delay.
    explicit CloudDatabase(QString folder,
                           std::chrono::milliseconds pushDelay = std::chrono::milliseconds(250),
                           QObject* parent = nullptr);

    const QString& folder() const { return m_folder; }

    using AccountStatusCompletion = std::function<void(CloudAccountStatus, const CloudError&)>;
    using ErrorCompletion = std::function<void(const CloudError&)>;
    using RecordCompletion = std::function<void(const CloudRecord&, const CloudError&)>;
    using QueryCompletion = std::function<void(const QList<CloudRecord>&, const CloudError&)>;

    // Available while the folder exists (or can be made) and can be written.
    virtual void accountStatus(AccountStatusCompletion completion);
    // Replaces a subscription of the same identifier and starts watching the folder.
    virtual void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion);
    // A record file that cannot be read is logged and left out, never deleted.
    virtual void performQuery(const CloudQuery& query, QueryCompletion completion);
    virtual void saveRecord(const CloudRecord& record, RecordCompletion completion);
    virtual void fetchRecord(const QString& recordName, RecordCompletion completion);

signals:
    void notificationReceived(const CloudNotification& notification);

private:
    QString recordPath(const QString& recordName) const;
    QStringList recordFileNames() const;
    std::optional<QByteArray> readRecordFile(const QString& recordName, CloudError* error) const;
    CloudRecord parseRecord(const QByteArray& bytes, const QString& recordName) const;
    template <typename Completion, typename... Results>
    void deliver(const Completion& completion, Results... results);

    void scheduleScan();
    void scanFolder();
    void watchFolder();
    void pushChange(const QString& recordName, CloudNotification::Reason reason, const QByteArray& bytes);

    QString m_folder;
    QList<CloudQuerySubscription> m_subscriptions;
    QFileSystemWatcher m_watcher;
    QTimer m_scanTimer;
    // What each record file held when this database last read or wrote it, so that only changes made by
    // others are pushed.
    QHash<QString, QByteArray> m_knownContents;
};
