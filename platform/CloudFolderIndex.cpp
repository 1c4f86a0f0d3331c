/*
 * Keeps two structures in step: a hash from record name to entry, and for each pair of type and
 * identity a list of the names of its records. An entry that holds a record stores its place in
 * that list, so insert and remove have to update both sides together. The lookups compare
 * summaries already in memory and open no file.
 */
#include "platform/CloudFolderIndex.h"

#include <algorithm>

const CloudIndexEntry* CloudFolderIndex::entry(const QString& recordName) const {
    const auto found = m_entries.constFind(recordName);
    return found == m_entries.cend() ? nullptr : &*found;
}

void CloudFolderIndex::insert(const QString& recordName, const CloudIndexEntry& entry) {
    const auto known = m_entries.find(recordName);
    // A new version of a record about the same thing, the most common change, keeps its place.
    if (known != m_entries.end() && known->summary.holdsRecord() == entry.summary.holdsRecord() &&
        known->summary.recordType == entry.summary.recordType &&
        known->summary.identity == entry.summary.identity) {
        // The assignment overwrites the position too; unless the old one is put back, a later
        // remove would replace the wrong name in the list.
        const qsizetype position = known->position;
        *known = entry;
        known->position = position;
        return;
    }
    remove(recordName);
    CloudIndexEntry& inserted = *m_entries.insert(recordName, entry);
    // A file without a record keeps its entry, and so its stamp, but joins no list.
    if (!inserted.summary.holdsRecord())
        return;
    QStringList& records = m_byThing[{inserted.summary.recordType, inserted.summary.identity}];
    inserted.position = records.size();
    records.append(recordName);
}

// Takes the name out without shifting the others: from [a, b, c], removing a takes c off the end,
// writes it at 0 to give [c, b], and sets c's position to 0.
void CloudFolderIndex::remove(const QString& recordName) {
    const auto found = m_entries.constFind(recordName);
    if (found == m_entries.cend())
        return;
    if (found->summary.holdsRecord()) {
        const auto records = m_byThing.find({found->summary.recordType, found->summary.identity});
        // The last name takes its place.
        const QString last = records->takeLast();
        if (last != recordName) {
            (*records)[found->position] = last;
            m_entries.find(last)->position = found->position;
        }
        // No empty list may stay: newestLiving looks up the newest name of every list, and an
        // empty one would give it none.
        if (records->isEmpty())
            m_byThing.erase(records);
    }
    m_entries.erase(found);
}

QStringList CloudFolderIndex::recordsOf(const QString& recordType, const QString& identity) const {
    return m_byThing.value({recordType, identity});
}

QString CloudFolderIndex::newestOf(const QString& recordType, const QString& identity) const {
    const auto records = m_byThing.constFind({recordType, identity});
    return records == m_byThing.cend() ? QString() : newestAmong(*records);
}

QString CloudFolderIndex::newestAmong(const QStringList& recordNames) const {
    const QString* newest = nullptr;
    for (const QString& name : recordNames) {
        if (!newest || CloudRecordSummary::isNewer(at(name).summary, name, at(*newest).summary, *newest))
            newest = &name;
    }
    return newest ? *newest : QString();
}

QStringList CloudFolderIndex::newestLiving(const QString& recordType, qsizetype most,
                                           qsizetype* beyond) const {
    std::vector<QString> living;
    for (auto thing = m_byThing.cbegin(); thing != m_byThing.cend(); ++thing) {
        if (thing.key().first != recordType)
            continue;
        QString newest = newestAmong(*thing);
        // The newest record alone decides: older records of a deleted thing don't bring it back.
        if (!at(newest).summary.deleted)
            living.push_back(std::move(newest));
    }
    const qsizetype kept = std::min<qsizetype>(most, qsizetype(living.size()));
    // Hash order is arbitrary, so sorting by name makes the choice repeatable. With 5 living and
    // at most 3 wanted, the first 3 are sorted and 2 are reported beyond.
    std::partial_sort(living.begin(), living.begin() + kept, living.end());
    *beyond = qsizetype(living.size()) - kept;
    return QStringList(living.begin(), living.begin() + kept);
}
