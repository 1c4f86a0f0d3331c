/*
 * Runs the folder's operations on one thread and answers them by signals, with one index shared
 * between them. Queries and requested scans go through readFolder, which looks at the whole
 * folder, while changes told by the watch gather as names until a timer lets readChanges look at
 * just those files. Both hand what they found to tell, which decides whether subscribers hear of
 * it. Saves enter the index at once, so later scans don't take them for changes by others. A
 * periodic check sets the watch again when the folder at the path is a different one.
 */
#include "platform/CloudFolderWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// The database is going away: it waits only for what writes.
bool stopping() {
    // Asks the thread it runs on, so it has to be called on the worker's own; readFolder also
    // hands it to the scan as the test for giving up.
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

CloudFolderWorker::CloudFolderWorker(QString folder, CloudRecordSummarizer summarize,
                                     std::chrono::milliseconds pushDelay)
    : m_folder(std::move(folder), std::move(summarize))
    , m_pushDelay(pushDelay) {
    // Single shot, so that starting it again while it runs only moves the one pending scan.
    m_scanTimer.setSingleShot(true);
    connect(&m_scanTimer, &QTimer::timeout, this, &CloudFolderWorker::scan);
    connect(&m_watch, &FolderWatch::entriesChanged, this, &CloudFolderWorker::noteChanges);
    connect(&m_watch, &FolderWatch::lost, this, &CloudFolderWorker::noteLoss);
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

// Reads the file itself rather than the index, so the answer doesn't depend on an earlier scan.
void CloudFolderWorker::fetchRecord(const QString& recordName) {
    if (!stopping())
        emit recordFetched(recordName, m_folder.read(recordName));
}

void CloudFolderWorker::answerQuery(const CloudQuery& query) {
    // A scan that was given up leaves the query without an answer rather than answering from a
    // partly updated index.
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
        // The number last logged is remembered, so repeated queries over the same surplus log it
        // once.
        if (unanswered > 0 && unanswered != m_unanswered)
            qCWarning(lcCloud).noquote()
                << unanswered << "records of" << m_folder.path() << "beyond its first"
                << CloudFolder::maximumRecordCount << "records of things not deleted"
                << "are ignored";
        m_unanswered = unanswered;
        const QSet<QString> living(names.begin(), names.end());
        // Things asked for by name are answered even if their newest record is a deletion or fell
        // beyond the cap; those already in the list are not added twice.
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
        // The index may name a file that has since gone or no longer holds a record; such names
        // are dropped.
        if (const std::optional<CloudFolderEntry> entry = m_folder.read(name, m_index);
            entry && !entry->record.isNull())
            records.append(entry->record);
    }
    return records;
}

void CloudFolderWorker::modifyRecords(const CloudQuery& query, const RecordsChange& change) {
    const QList<CloudRecord> matching = recordsFor(query);
    // Keyed by record name, so a written record replaces the version read before it, while one
    // that failed to be written leaves that version in place.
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
    emit recordsModified(newestOfEachThing(after.values()), error);
}

QList<CloudRecord> CloudFolderWorker::newestOfEachThing(const QList<CloudRecord>& records) const {
    QHash<std::pair<QString, QString>, std::pair<CloudRecordSummary, CloudRecord>> newest;
    for (const CloudRecord& record : records) {
        const CloudRecordSummary summary = m_folder.summarize(record);
        // The lookup creates a pair with a null record for a thing met for the first time, which
        // the null test below takes as having no rival yet.
        auto& [newestSummary, newestRecord] = newest[{summary.recordType, summary.identity}];
        if (newestRecord.isNull() || CloudRecordSummary::isNewer(summary, record.recordName(), newestSummary,
                                                                 newestRecord.recordName())) {
            newestSummary = summary;
            newestRecord = record;
        }
    }
    QList<CloudRecord> newestRecords;
    for (const auto& [summary, record] : std::as_const(newest))
        newestRecords.append(record);
    return newestRecords;
}

bool CloudFolderWorker::write(const CloudRecord& record, QString* error) {
    const std::optional<CloudFolderEntry> written = m_folder.write(record, error);
    if (!written)
        return false;
    // Known as written, so that the scans tell nothing of it.
    m_index.insert(record.recordName(), m_folder.indexEntry(*written));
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
    m_leftoversToRemove = true;
}

// The flag merges requests: however many come before the queued call runs, one scan is queued. If
// a query scans the folder first, readFolder clears the flag and the queued call does nothing.
void CloudFolderWorker::scanSoon() {
    // After what was asked for before, which the scan is to see.
    if (!std::exchange(m_scanAsked, true))
        QMetaObject::invokeMethod(this, &CloudFolderWorker::scanIfStillAsked, Qt::QueuedConnection);
}

void CloudFolderWorker::scanIfStillAsked() {
    if (!m_scanAsked)
        return;
    // The database is going away and waits for no scan.
    if (stopping())
        m_scanAsked = false;
    else
        readFolder();
}

void CloudFolderWorker::scheduleScan() {
    if (!m_scanTimer.isActive()) {
        m_firstUnscannedChange.start();
        m_scanTimer.start(m_pushDelay);
        return;
    }
    const std::chrono::milliseconds waited(m_firstUnscannedChange.elapsed());
    // Each further change restarts the wait, but never past four delays from the first. With a
    // delay of 500 ms, a change at 1000 ms waits the full 500, one at 1800 ms only 200, and one
    // after 2000 ms none.
    m_scanTimer.start(std::clamp(4 * m_pushDelay - waited, std::chrono::milliseconds(0), m_pushDelay));
}

void CloudFolderWorker::noteChanges(const QStringList& names) {
    // The leftovers of saves and other files are no records.
    for (const QString& name : names) {
        if (CloudFolder::isRecordFileName(name))
            m_changed.insert(name.chopped(CloudFolder::recordSuffix.size()));
    }
    scheduleScan();
}

void CloudFolderWorker::noteLoss() {
    // No names come with a loss, so only a look at the whole folder can find what was missed.
    m_wholeFolderDue = true;
    scheduleScan();
}

void CloudFolderWorker::scan() {
    if (stopping())
        return;
    if (m_wholeFolderDue)
        readFolder();
    else
        readChanges();
}

bool CloudFolderWorker::readFolder() {
    m_scanAsked = false;
    // What changes from now on is told again.
    m_wholeFolderDue = false;
    m_changed.clear();
    if (std::exchange(m_leftoversToRemove, false))
        m_folder.removeLeftovers();
    const CloudFolderScan scan = m_folder.scan(m_index, &stopping);
    // Only a stopping thread ends the scan early, so changes already taken into the index may go
    // untold.
    if (!scan.complete)
        return false;
    // A watch set again may have come after changes that this scan did not see.
    if (m_watching && watchFolder())
        scanSoon();
    // Changes are told before the request is answered, so a receiver of both signals is sent them
    // in that order.
    tell(scan);
    emit scanned(m_lastRequest);
    return true;
}

void CloudFolderWorker::readChanges() {
    // The set is emptied as it is handed over. Since only some files are looked at, no request is
    // answered here.
    if (!m_changed.isEmpty())
        tell(m_folder.scan(m_index, std::exchange(m_changed, {})));
}

void CloudFolderWorker::tell(const CloudFolderScan& scan) {
    // The order of the tests matters: the baseline flag is left alone before watching begins, and
    // is used up by the first scan after it even if that found nothing.
    if (m_watching && !std::exchange(m_baseline, false) && !scan.changes.isEmpty())
        emit changed(scan.changes);
}

void CloudFolderWorker::checkFolder() {
    // What is not watched is seen only by looking.
    if (watchFolder() || !m_folderWatchFailure.isEmpty())
        readFolder();
}

bool CloudFolderWorker::watchFolder() {
    const QByteArray path = QFile::encodeName(m_folder.path());
    struct stat status;
    const bool exists = ::stat(path.constData(), &status) == 0;
    // Read straight after stat, before another call can overwrite errno.
    const int missing = exists ? 0 : errno;
    const FolderIdentity identity{exists ? status.st_dev : 0, exists ? status.st_ino : 0};
    // The folder may have been removed, renamed or replaced: no event tells of a rename of a folder above.
    if (m_watch.isWatching() && exists && identity == m_watchedFolder)
        return false;
    const int error = exists ? m_watch.watch(m_folder.path()) : missing;
    if (error == 0) {
        // This is the identity seen before the watch was set; if the folder was replaced in
        // between, the next check finds a different one and sets the watch again.
        m_watchedFolder = identity;
        m_folderWatchFailure.clear();
        return true;
    }
    const QString failure = FolderWatch::describe(error);
    // Logged only when the reason differs from the last, as this runs again at every check; a
    // successful watch clears it, so a later failure is logged anew.
    if (failure != m_folderWatchFailure)
        qCWarning(lcCloud).noquote()
            << QStringLiteral("The cloud folder %1 cannot be watched (%2): it is looked at every %3 seconds "
                              "until it can.")
                   .arg(m_folder.path(), failure)
                   .arg(folderCheckInterval.count());
    m_folderWatchFailure = failure;
    return false;
}
