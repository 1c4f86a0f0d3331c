#pragma once

#include "platform/CloudFolder.h"
#include "platform/CloudFolderIndex.h"
#include "platform/CloudQuery.h"
#include "platform/FolderWatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// All that the cloud database does with its folder, on a thread of the database's own, so that a file
// system that hangs never holds up the window: the account check, saves, fetches, queries, scans, the watch
// and the look at the folder every few seconds. It keeps the index of every record file, each file read once
// for each of its versions; what the watch tells of, by name, is all that it looks at again. Operations run
// one after another in the order they were asked for, each answered by a signal. Once the thread is asked to
// stop, what only reads is given up, scans among it, and what writes is done.
class CloudFolderWorker : public QObject {
    Q_OBJECT
public:
    // Runs on the worker's thread: it may use nothing but what it holds.
    using RecordsChange = std::function<QList<CloudRecord>(const QList<CloudRecord>& matching)>;

    // How often a watched folder is looked at: whether it is still the one watched (a folder renamed away
    // tells nothing) and, while it cannot be watched, what it holds.
    static constexpr std::chrono::seconds folderCheckInterval{2};

    CloudFolderWorker(QString folder, CloudRecordSummarizer summarize, std::chrono::milliseconds pushDelay);

    void checkAccount();
    void saveRecord(const CloudRecord& record);
    void fetchRecord(const QString& recordName);
    // After a scan: what the folder holds now.
    void answerQuery(const CloudQuery& query);
    // Saves what the change makes of the records that the query picks, as their files are now, whatever
    // the folder holds beside them: only their files are read. Things that the index does not know yet
    // (files that came since the last scan) are not among them.
    void modifyRecords(const CloudQuery& query, const RecordsChange& change);
    // The scan that answers the request comes soon, and answers every request before it too.
    void requestScan(quint64 request);
    // From now on, changes are scanned once the folder has been quiet for the push delay, or at the latest
    // four push delays after the first of them, however many follow; those after the next scan are told.
    void watch();

signals:
    void accountChecked(bool usable);
    // Why it was not saved; empty when it was.
    void recordSaved(const CloudRecord& record, const QString& error);
    // The record file as it is now; nothing when there is none.
    void recordFetched(const QString& recordName, const std::optional<CloudFolderEntry>& entry);
    void queryAnswered(const QList<CloudRecord>& records);
    // The newest record of each thing of the modification, once it was made; why some record was not
    // written, if one was not.
    void recordsModified(const QList<CloudRecord>& newest, const QString& error);
    // The last request that a scan answered.
    void scanned(quint64 answeredRequest);
    // What others changed in the folder, as a scan found it.
    void changed(const QList<CloudFolderChange>& changes);

private:
    void scanSoon();
    void scanIfStillAsked();
    void scheduleScan();
    void noteChanges(const QStringList& names);
    void noteLoss();
    void scan();
    // Brings the index up to date with all the folder, or with the files of the changes told; tells what
    // changed. False when it was given up.
    bool readFolder();
    void readChanges();
    void tell(const CloudFolderScan& scan);
    void checkFolder();
    // The records, as their files are now, that the query picks.
    QList<CloudRecord> recordsFor(const CloudQuery& query);
    QList<CloudRecord> readRecords(const QStringList& recordNames) const;
    QList<CloudRecord> newestOfEachThing(const QList<CloudRecord>& records) const;
    // Writes the record's file; false with the reason.
    bool write(const CloudRecord& record, QString* error);
    // Watches the folder at the path when it is not watched yet; true when a watch was set.
    bool watchFolder();

    CloudFolder m_folder;
    CloudFolderIndex m_index;
    const std::chrono::milliseconds m_pushDelay;
    // Children, so that they move to the worker's thread with it.
    FolderWatch m_watch{this};
    QTimer m_scanTimer{this};
    QTimer m_folderTimer{this};
    // When the first change that no scan has seen yet came.
    QElapsedTimer m_firstUnscannedChange;
    // The record files that the watch told of since the last scan; whether all the folder is to be looked at.
    QSet<QString> m_changed;
    bool m_wholeFolderDue = false;
    quint64 m_lastRequest = 0;
    bool m_scanAsked = false;
    bool m_watching = false;
    // Set until the first scan after the watch began: what it finds is what the subscriber starts from.
    bool m_baseline = false;
    bool m_leftoversToRemove = false;
    // The living things beyond those a query answers, as last said.
    qsizetype m_unanswered = 0;
    // The folder watched, by its device and inode; why none is.
    using FolderIdentity = std::pair<quint64, quint64>;
    FolderIdentity m_watchedFolder;
    QString m_folderWatchFailure;
};
