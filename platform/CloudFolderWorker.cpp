#include "platform/CloudFolderWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

// The database is going away: it waits only for what writes.
bool stopping() {
    return QThread::currentThread()->isInterruptionRequested();
}

// Why the watch was not set: the probe's error, or none when Qt's watcher refused what the probe took.
QString failureOf(int error) {
    return error != 0 ? WatchProbe::describe(error) : QStringLiteral("the watch was refused");
}

void sayLookedAt(const QString& unwatched, const QString& failure, const QString& until) {
    qCWarning(lcCloud).noquote() << QStringLiteral("%1 (%2): it is looked at every %3 seconds until %4.")
                                        .arg(unwatched, failure)
                                        .arg(CloudFolderWorker::folderCheckInterval.count())
                                        .arg(until);
}

} // namespace

CloudFolderWorker::CloudFolderWorker(QString folder, CloudRecordSummarizer summarize,
                                     std::chrono::milliseconds pushDelay)
    : m_folder(std::move(folder), std::move(summarize))
    , m_pushDelay(pushDelay) {
    m_scanTimer.setSingleShot(true);
    connect(&m_scanTimer, &QTimer::timeout, this, &CloudFolderWorker::scan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CloudFolderWorker::scheduleScan);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CloudFolderWorker::scheduleScan);
    connect(&m_folderTimer, &QTimer::timeout, this, &CloudFolderWorker::checkFolder);
}

void CloudFolderWorker::checkAccount() {
    if (!stopping())
        emit accountChecked(QDir().mkpath(m_folder.path()) && QFileInfo(m_folder.path()).isWritable());
}

void CloudFolderWorker::saveRecord(const CloudRecord& record) {
    QString error;
    write(record, &error);
    emit recordSaved(record, error);
}

void CloudFolderWorker::fetchRecord(const QString& recordName) {
    if (!stopping())
        emit recordFetched(recordName, m_folder.read(recordName));
}

void CloudFolderWorker::answerQuery(const CloudQuery& query) {
    if (!stopping() && readFolder())
        emit queryAnswered(recordsFor(query));
}

QList<CloudRecord> CloudFolderWorker::recordsFor(const CloudQuery& query) {
    QStringList names;
    if (query.pick == CloudQuery::EveryRecordOfTheThings) {
        for (const QString& identity : query.identities)
            names += m_index.recordsOf(query.recordType, identity);
    } else {
        qsizetype unanswered = 0;
        names = m_index.newestLiving(query.recordType, CloudFolder::maximumRecordCount, &unanswered);
        if (unanswered > 0 && unanswered != m_unanswered)
            qCWarning(lcCloud).noquote()
                << unanswered << "records of" << m_folder.path() << "beyond its first"
                << CloudFolder::maximumRecordCount << "records of things not deleted"
                << "are ignored";
        m_unanswered = unanswered;
        const QSet<QString> living(names.begin(), names.end());
        for (const QString& identity : query.identities) {
            if (const QString newest = m_index.newestOf(query.recordType, identity);
                !newest.isEmpty() && !living.contains(newest))
                names.append(newest);
        }
    }
    return readRecords(names);
}

QList<CloudRecord> CloudFolderWorker::readRecords(const QStringList& recordNames) const {
    QList<CloudRecord> records;
    for (const QString& name : recordNames) {
        if (const std::optional<CloudFolderEntry> entry = m_folder.read(name, m_index);
            entry && !entry->record.isNull())
            records.append(entry->record);
    }
    return records;
}

void CloudFolderWorker::modifyRecords(const CloudQuery& query, const RecordsChange& change) {
    const QList<CloudRecord> matching = recordsFor(query);
    QHash<QString, CloudRecord> after;
    for (const CloudRecord& record : matching)
        after.insert(record.recordName(), record);
    QString error;
    for (const CloudRecord& record : change(matching)) {
        QString failure;
        if (write(record, &failure))
            after.insert(record.recordName(), record);
        else
            error = failure;
    }
    QHash<std::pair<QString, QString>, std::pair<CloudRecordSummary, CloudRecord>> newest;
    for (const CloudRecord& record : std::as_const(after)) {
        const CloudRecordSummary summary = m_folder.summarize(record);
        auto& [newestSummary, newestRecord] = newest[{summary.recordType, summary.identity}];
        if (newestRecord.isNull() || CloudRecordSummary::isNewer(summary, record.recordName(), newestSummary,
                                                                 newestRecord.recordName())) {
            newestSummary = summary;
            newestRecord = record;
        }
    }
    QList<CloudRecord> records;
    for (const auto& [summary, record] : std::as_const(newest))
        records.append(record);
    emit recordsModified(records, error);
}

bool CloudFolderWorker::write(const CloudRecord& record, QString* error) {
    const std::optional<CloudFolderEntry> written = m_folder.write(record, error);
    if (!written)
        return false;
    // Known as written, so that the scans tell nothing of it.
    m_index.insert(record.recordName(), m_folder.indexEntry(*written));
    // Its watch went with the file replaced: the new one is watched at once.
    if (m_watchedRecords.remove(record.recordName())) {
        m_watcher.removePath(m_folder.recordPath(record.recordName()));
        if (!watchRecordFile(record.recordName()).isEmpty())
            m_recordWatchesDue = true;
    }
    return true;
}

void CloudFolderWorker::requestScan(quint64 request) {
    m_lastRequest = request;
    scanSoon();
}

void CloudFolderWorker::watch() {
    QDir().mkpath(m_folder.path());
    watchFolder();
    m_folderTimer.start(folderCheckInterval);
    m_watching = true;
    m_baseline = true;
    m_recordWatchesDue = true;
    m_leftoversToRemove = true;
}

void CloudFolderWorker::scanSoon() {
    // After what was asked for before, which the scan is to see.
    if (!std::exchange(m_scanAsked, true))
        QMetaObject::invokeMethod(this, &CloudFolderWorker::scanIfStillAsked, Qt::QueuedConnection);
}

void CloudFolderWorker::scanIfStillAsked() {
    if (m_scanAsked)
        scan();
}

void CloudFolderWorker::scheduleScan() {
    if (!m_scanTimer.isActive()) {
        m_firstUnscannedChange.start();
        m_scanTimer.start(m_pushDelay);
        return;
    }
    const std::chrono::milliseconds waited(m_firstUnscannedChange.elapsed());
    m_scanTimer.start(std::clamp(4 * m_pushDelay - waited, std::chrono::milliseconds(0), m_pushDelay));
}

void CloudFolderWorker::scan() {
    // The database is going away and waits for no scan.
    if (stopping())
        m_scanAsked = false;
    else
        readFolder();
}

bool CloudFolderWorker::readFolder() {
    m_scanAsked = false;
    if (std::exchange(m_leftoversToRemove, false))
        m_folder.removeLeftovers();
    const CloudFolderScan scan = m_folder.scan(m_index, &stopping);
    if (!scan.complete)
        return false;
    if (m_watching) {
        // A watch set again may have come after changes that this scan did not see.
        if (watchFolder())
            scanSoon();
        if (m_folderWatchFailure.isEmpty() && (m_recordWatchesDue || !scan.restamped.isEmpty()))
            watchRecordFiles(scan.restamped);
        if (!std::exchange(m_baseline, false) && !scan.changes.isEmpty())
            emit changed(scan.changes);
    }
    emit scanned(m_lastRequest);
    return true;
}

void CloudFolderWorker::checkFolder() {
    // What is not watched is seen only by looking.
    if (watchFolder() || !m_folderWatchFailure.isEmpty() || !m_recordWatchFailure.isEmpty())
        scan();
}

bool CloudFolderWorker::watchFolder() {
    const QByteArray path = QFile::encodeName(m_folder.path());
    struct stat status;
    const bool exists = ::stat(path.constData(), &status) == 0;
    const int missing = exists ? 0 : errno;
    const FolderIdentity identity{exists ? status.st_dev : 0, exists ? status.st_ino : 0};
    if (!m_watcher.directories().isEmpty() && exists && identity == m_watchedFolder)
        return false;
    // The folder was removed, renamed or replaced, with the files whose watches the new one needs; no event
    // told of a rename.
    if (const QStringList watched = m_watcher.directories() + m_watcher.files(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    m_watchedRecords.clear();
    m_recordWatchesDue = true;
    const int error = exists ? m_probe.error(m_folder.path(), IN_ONLYDIR | IN_CREATE) : missing;
    if (error == 0 && m_watcher.addPath(m_folder.path())) {
        m_watchedFolder = identity;
        m_folderWatchFailure.clear();
        return true;
    }
    const QString failure = failureOf(error);
    if (failure != m_folderWatchFailure)
        sayLookedAt(QStringLiteral("The cloud folder %1 cannot be watched").arg(m_folder.path()), failure,
                    QStringLiteral("it can"));
    m_folderWatchFailure = failure;
    return false;
}

QString CloudFolderWorker::watchRecordFile(const QString& recordName) {
    const QString path = m_folder.recordPath(recordName);
    const int error = m_probe.error(path, IN_MODIFY);
    // Gone since: the folder's watch brings the next scan.
    if (error == ENOENT)
        return {};
    if (error == 0 && m_watcher.addPath(path)) {
        m_watchedRecords.insert(recordName);
        return {};
    }
    return failureOf(error);
}

void CloudFolderWorker::watchRecordFiles(const QSet<QString>& restamped) {
    // A file's watch sees writes in place, which the folder's does not; a file replaced by a rename lost its
    // watch with its old version. Only the files of the records that queries answer are watched: the
    // watches stay within the cap.
    qsizetype beyond = 0;
    const QStringList living = m_index.newestLiving({}, CloudFolder::maximumRecordCount, &beyond);
    const QSet<QString> wanted(living.begin(), living.end());
    QStringList unwatched;
    for (auto watched = m_watchedRecords.begin(); watched != m_watchedRecords.end();) {
        if (!wanted.contains(*watched) || restamped.contains(*watched)) {
            unwatched.append(m_folder.recordPath(*watched));
            watched = m_watchedRecords.erase(watched);
        } else {
            ++watched;
        }
    }
    if (!unwatched.isEmpty())
        m_watcher.removePaths(unwatched);
    // Each file tried first on a watch of its own, which says why it fails; after one fails, the others
    // would fail alike.
    QString failure;
    for (const QString& name : living) {
        if (!failure.isEmpty())
            break;
        if (!m_watchedRecords.contains(name))
            failure = watchRecordFile(name);
    }
    // Until all can be watched, each scan tries again.
    m_recordWatchesDue = !failure.isEmpty();
    if (!failure.isEmpty() && failure != m_recordWatchFailure)
        sayLookedAt(QStringLiteral("The record files of the cloud folder %1 cannot all be watched")
                        .arg(m_folder.path()),
                    failure, QStringLiteral("they can"));
    m_recordWatchFailure = failure;
}
