#pragma once

#include "platform/CloudRecordSummary.h"
#include "platform/ProfileFile.h"

#include <QHash>
#include <QStringList>

// What the index knows of one record file: the version read, the summary of the record it holds and,
// unless the record is a deletion, its bytes, so that a file is read once for each of its versions.
struct CloudIndexEntry {
    FileStamp stamp;
    // Of the file's bytes: a file written again with the same content is no change.
    size_t contentHash = 0;
    CloudRecordSummary summary;
    QByteArray bytes;
    // Where its name stands among the records of its thing.
    qsizetype position = 0;
};

// Every record file of the folder by its record name, with the files of each thing, so that the records of
// a thing, or the newest record of every thing, are found without reading any other file. The files of
// things deleted long ago cost no more than their entries.
class CloudFolderIndex {
public:
    const CloudIndexEntry* entry(const QString& recordName) const;
    const QHash<QString, CloudIndexEntry>& entries() const { return m_entries; }
    void insert(const QString& recordName, const CloudIndexEntry& entry);
    void remove(const QString& recordName);

    // The names of the records of that type about the thing, in no order.
    QStringList recordsOf(const QString& recordType, const QString& identity) const;
    // The name of the newest record of that type about the thing; empty where there is none.
    QString newestOf(const QString& recordType, const QString& identity) const;
    // The names of the newest records of that type of every thing whose newest record is no deletion: at most
    // that many, the first in name order. How many more there are.
    QStringList newestLiving(const QString& recordType, qsizetype most, qsizetype* beyond) const;

private:
    // A record type and an identity: records of other types are about other things.
    using Thing = std::pair<QString, QString>;
    const CloudIndexEntry& at(const QString& recordName) const { return m_entries.find(recordName).value(); }
    // The newest of the records, by name.
    QString newestAmong(const QStringList& recordNames) const;

    QHash<QString, CloudIndexEntry> m_entries;
    // The names of the records about each thing: a few, as a rule (a set of one would take a kilobyte), but a
    // hostile folder may give thousands one identity, so that a name is taken out by its position.
    QHash<Thing, QStringList> m_byThing;
};
