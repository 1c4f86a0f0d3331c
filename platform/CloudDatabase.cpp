#include "platform/CloudDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcCloud, "orvix.cloud")

namespace {

// Record files are small; anything larger is not one of ours and is not read into memory.
constexpr qint64 maximumRecordFileSize = 64 * 1024;
const QString recordSuffix = QStringLiteral(".json");

bool isValidRecordName(const QString& recordName) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,199}$"));
    return pattern.match(recordName).hasMatch();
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
    , m_folder(std::move(folder)) {
    m_scanTimer.setSingleShot(true);
    m_scanTimer.setInterval(pushDelay);
    connect(&m_scanTimer, &QTimer::timeout, this, &CloudDatabase::scanFolder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CloudDatabase::scheduleScan);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CloudDatabase::scheduleScan);
}

template <typename Completion, typename... Results>
void CloudDatabase::deliver(const Completion& completion, Results... results) {
    if (completion)
        QTimer::singleShot(0, this, [completion, results...] { completion(results...); });
}

void CloudDatabase::accountStatus(AccountStatusCompletion completion) {
    const bool usable = QDir().mkpath(m_folder) && QFileInfo(m_folder).isWritable();
    deliver(completion, usable ? CloudAccountStatus::Available : CloudAccountStatus::NoAccount, CloudError());
}

void CloudDatabase::saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) {
    m_subscriptions.removeIf([&](const CloudQuerySubscription& saved) {
        return saved.subscriptionID == subscription.subscriptionID;
    });
    m_subscriptions.append(subscription);
    watchFolder();
    deliver(completion, CloudError());
}

void CloudDatabase::performQuery(const CloudQuery& query, QueryCompletion completion) {
    QList<CloudRecord> records;
    for (const QString& recordName : recordFileNames()) {
        CloudError error;
        const std::optional<QByteArray> bytes = readRecordFile(recordName, &error);
        const CloudRecord record = bytes ? parseRecord(*bytes, recordName) : CloudRecord();
        if (!record.isNull() && query.matches(record))
            records.append(record);
    }
    deliver(completion, records, CloudError());
}

void CloudDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    if (!isValidRecordName(record.recordName())) {
        deliver(completion, CloudRecord(), invalidName(record.recordName()));
        return;
    }
    const QByteArray bytes = record.toJson();
    QDir().mkpath(m_folder);
    QSaveFile file(recordPath(record.recordName()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        deliver(completion, CloudRecord(), CloudError{CloudError::StorageFailure, file.errorString()});
        return;
    }
    m_knownContents.insert(record.recordName(), bytes);
    deliver(completion, record, CloudError());
}

void CloudDatabase::fetchRecord(const QString& recordName, RecordCompletion completion) {
    if (!isValidRecordName(recordName)) {
        deliver(completion, CloudRecord(), invalidName(recordName));
        return;
    }
    CloudError error;
    const std::optional<QByteArray> bytes = readRecordFile(recordName, &error);
    CloudRecord record = bytes ? parseRecord(*bytes, recordName) : CloudRecord();
    if (bytes && record.isNull())
        error = {CloudError::StorageFailure, QStringLiteral("Record \"%1\" cannot be read").arg(recordName)};
    deliver(completion, record, error);
}

QString CloudDatabase::recordPath(const QString& recordName) const {
    return QDir(m_folder).filePath(recordName + recordSuffix);
}

QStringList CloudDatabase::recordFileNames() const {
    QStringList names;
    const QStringList files = QDir(m_folder).entryList({"*" + recordSuffix}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString name = file.chopped(recordSuffix.size());
        if (isValidRecordName(name))
            names.append(name);
    }
    return names;
}

std::optional<QByteArray> CloudDatabase::readRecordFile(const QString& recordName, CloudError* error) const {
    QFile file(recordPath(recordName));
    if (!file.exists()) {
        *error = {CloudError::UnknownItem, QStringLiteral("Record \"%1\" not found").arg(recordName)};
        return std::nullopt;
    }
    const bool tooLarge = file.size() > maximumRecordFileSize;
    if (tooLarge || !file.open(QIODevice::ReadOnly)) {
        const QString reason = tooLarge ? QStringLiteral("too large") : file.errorString();
        qCWarning(lcCloud) << "Skipping the record file" << file.fileName()
                           << "that cannot be read:" << reason;
        *error = {CloudError::StorageFailure, QStringLiteral("Record \"%1\" cannot be read").arg(recordName)};
        return std::nullopt;
    }
    return file.read(maximumRecordFileSize);
}

CloudRecord CloudDatabase::parseRecord(const QByteArray& bytes, const QString& recordName) const {
    QString error;
    CloudRecord record = CloudRecord::fromJson(bytes, recordName, &error);
    if (record.isNull())
        qCWarning(lcCloud) << "Skipping the record file" << recordPath(recordName)
                           << "that cannot be read:" << error;
    return record;
}

void CloudDatabase::watchFolder() {
    QDir().mkpath(m_folder);
    m_knownContents.clear();
    for (const QString& recordName : recordFileNames()) {
        CloudError error;
        if (const std::optional<QByteArray> bytes = readRecordFile(recordName, &error))
            m_knownContents.insert(recordName, *bytes);
    }
    scanFolder();
}

void CloudDatabase::scheduleScan() {
    m_scanTimer.start();
}

void CloudDatabase::scanFolder() {
    if (m_subscriptions.isEmpty())
        return;
    const QStringList names = recordFileNames();
    QHash<QString, QByteArray> vanished = m_knownContents;
    for (const QString& recordName : names) {
        vanished.remove(recordName);
        CloudError error;
        const std::optional<QByteArray> bytes = readRecordFile(recordName, &error);
        if (!bytes)
            continue;
        const auto known = m_knownContents.constFind(recordName);
        if (known != m_knownContents.cend() && *known == *bytes)
            continue;
        const auto reason = known == m_knownContents.cend() ? CloudNotification::RecordCreated
                                                            : CloudNotification::RecordUpdated;
        m_knownContents.insert(recordName, *bytes);
        pushChange(recordName, reason, *bytes);
    }
    for (auto gone = vanished.cbegin(); gone != vanished.cend(); ++gone) {
        m_knownContents.remove(gone.key());
        pushChange(gone.key(), CloudNotification::RecordDeleted, gone.value());
    }

    // Files replaced by a rename lose their watch: watch the folder and every record file afresh.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (m_watcher.directories().isEmpty())
        m_watcher.addPath(m_folder);
    QStringList paths;
    for (const QString& recordName : names)
        paths.append(recordPath(recordName));
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void CloudDatabase::pushChange(const QString& recordName, CloudNotification::Reason reason,
                               const QByteArray& bytes) {
    const CloudRecord record = parseRecord(bytes, recordName);
    if (record.isNull())
        return;
    const int flag =
        reason == CloudNotification::RecordCreated   ? CloudQuerySubscription::FiresOnRecordCreation
        : reason == CloudNotification::RecordUpdated ? CloudQuerySubscription::FiresOnRecordUpdate
                                                     : CloudQuerySubscription::FiresOnRecordDeletion;
    for (const CloudQuerySubscription& subscription : m_subscriptions) {
        if ((subscription.options & flag) && subscription.query.matches(record))
            emit notificationReceived(
                {CloudNotification::Query, reason, subscription.subscriptionID, recordName});
    }
}
