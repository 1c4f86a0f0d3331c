#pragma once

#include "platform/CloudFolder.h"
#include "platform/CloudQuery.h"
#include "platform/WatchProbe.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// All that the cloud database does with its folder, on a thread of the database's own, so that a file
// system that hangs never holds up the window: the account check, saves, fetches, scans, the watches and the
// look at the folder every few seconds. Operations run one after another in the order they were asked for,
// each answered by a signal. Once the thread is asked to stop, the operations that only read are given up,
// and those that write are done.
class CloudFolderWorker : public QObject {
    Q_OBJECT
public:
    // Runs on the worker's thread: it may use nothing but what it holds.
    using RecordsChange = std::function<QList<CloudRecord>(const QList<CloudRecord>& matching)>;

    // How often a watched folder is looked at: whether it is still the one watched (a folder renamed away
    // tells nothing) and, while it or one of its record files cannot be watched, what it holds.
    static constexpr std::chrono::seconds folderCheckInterval{2};

    CloudFolderWorker(QString folder, std::chrono::milliseconds pushDelay);

    void checkAccount();
    void saveRecord(const CloudRecord& record);
    void fetchRecord(const QString& recordName);
    // Saves what the change makes of every record of the folder that the query matches, beyond the cap too.
    void modifyRecords(const CloudQuery& query, const RecordsChange& change);
    // The scan that answers the request comes soon, and answers every request before it too.
    void requestScan(quint64 request);
    // From now on, changes are scanned once the folder has been quiet for the push delay, or at the latest
    // four push delays after the first of them, however many follow.
    void watch();

signals:
    void accountChecked(bool usable);
    // The stamp of the file written, or nothing with the reason.
    void recordSaved(const CloudRecord& record, const std::optional<FileStamp>& stamp, const QString& error);
    // The record file as it is now; nothing when there is none.
    void recordFetched(const QString& recordName, const std::optional<CloudFolderEntry>& entry);
    // The records written, and why the others were not, if any was not.
    void recordsModified(const CloudFolderContents& saved, const QString& error);
    // What the folder holds, and the last request that the scan answers.
    void scanned(const CloudFolderContents& contents, quint64 answeredRequest);

private:
    void scanSoon();
    void scanIfStillAsked();
    void scheduleScan();
    void scan();
    // The folder as it is now, told to the database.
    void readFolder();
    void checkFolder();
    // Writes the record's file; its stamp, or nothing with the reason.
    std::optional<FileStamp> write(const CloudRecord& record, QString* error);
    // Watches the folder at the path when it is not watched yet; true when a watch was set.
    bool watchFolder();
    void watchRecordFiles(const CloudFolderContents& before, const CloudFolderContents& after);

    CloudFolder m_folder;
    const std::chrono::milliseconds m_pushDelay;
    // Children, so that they move to the worker's thread with it.
    QFileSystemWatcher m_watcher{this};
    QTimer m_scanTimer{this};
    QTimer m_folderTimer{this};
    WatchProbe m_probe;
    // When the first change that no scan has seen yet came.
    QElapsedTimer m_firstUnscannedChange;
    // What the folder held at the last scan, with the records saved since.
    CloudFolderContents m_contents;
    quint64 m_lastRequest = 0;
    bool m_scanAsked = false;
    bool m_watching = false;
    bool m_leftoversToRemove = false;
    // The records whose files are watched.
    QSet<QString> m_watchedRecords;
    // The folder watched, by its device and inode; why none is; why some record files are not.
    using FolderIdentity = std::pair<quint64, quint64>;
    FolderIdentity m_watchedFolder;
    QString m_folderWatchFailure;
    QString m_recordWatchFailure;
};
