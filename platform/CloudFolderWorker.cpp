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

CloudFolderWorker::CloudFolderWorker(QString folder, std::chrono::milliseconds pushDelay)
    : m_folder(std::move(folder))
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
    const std::optional<FileStamp> stamp = write(record, &error);
    emit recordSaved(record, stamp, error);
}

void CloudFolderWorker::fetchRecord(const QString& recordName) {
    if (!stopping())
        emit recordFetched(recordName, m_folder.read(recordName));
}

void CloudFolderWorker::modifyRecords(const CloudQuery& query, const RecordsChange& change) {
    // What the folder holds now, not at the last scan: a record may have come since.
    readFolder();
    QList<CloudRecord> matching = query.recordsIn(m_contents);
    m_folder.readBeyondCap(m_contents, [&](const CloudRecord& record) {
        if (query.matches(record))
            matching.append(record);
    });
    CloudFolderContents saved;
    QString error;
    for (const CloudRecord& record : change(matching)) {
        QString failure;
        if (const std::optional<FileStamp> stamp = write(record, &failure))
            saved.insert(record.recordName(), {*stamp, record});
        else
            error = failure;
    }
    emit recordsModified(saved, error);
}

std::optional<FileStamp> CloudFolderWorker::write(const CloudRecord& record, QString* error) {
    const std::optional<FileStamp> stamp = m_folder.write(record, error);
    if (!stamp)
        return stamp;
    // Known as written, so that the scans push nothing of it.
    m_contents.insert(record.recordName(), {*stamp, record});
    // Its watch went with the file replaced; the scan that the rename brings watches the new one.
    if (m_watchedRecords.remove(record.recordName()))
        m_watcher.removePath(m_folder.recordPath(record.recordName()));
    return stamp;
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

void CloudFolderWorker::readFolder() {
    m_scanAsked = false;
    if (std::exchange(m_leftoversToRemove, false))
        m_folder.removeLeftovers();
    CloudFolderContents contents = m_folder.scan(m_contents);
    if (m_watching) {
        // A watch set again may have come after changes that this scan did not see.
        if (watchFolder())
            scanSoon();
        if (m_folderWatchFailure.isEmpty())
            watchRecordFiles(m_contents, contents);
    }
    m_contents = std::move(contents);
    emit scanned(m_contents, m_lastRequest);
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

void CloudFolderWorker::watchRecordFiles(const CloudFolderContents& before,
                                         const CloudFolderContents& after) {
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
    // Each file tried first on a watch of its own, which says why it fails; after one fails, the others
    // would fail alike.
    QString failure;
    for (auto entry = after.cbegin(); entry != after.cend() && failure.isEmpty(); ++entry) {
        if (entry->record.isNull() || m_watchedRecords.contains(entry.key()))
            continue;
        const QString path = m_folder.recordPath(entry.key());
        const int error = m_probe.error(path, IN_MODIFY);
        // Gone since the scan: the folder's watch brings the next one.
        if (error == ENOENT)
            continue;
        if (error == 0 && m_watcher.addPath(path))
            m_watchedRecords.insert(entry.key());
        else
            failure = failureOf(error);
    }
    if (!failure.isEmpty() && failure != m_recordWatchFailure)
        sayLookedAt(QStringLiteral("The record files of the cloud folder %1 cannot all be watched")
                        .arg(m_folder.path()),
                    failure, QStringLiteral("they can"));
    m_recordWatchFailure = failure;
}
