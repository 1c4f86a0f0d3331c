#pragma once

#include "platform/CloudRecord.h"

#include <functional>

// What the folder's index keeps of a record: its type, the thing it is about (a server, say, of which the
// folder may hold several records, one from each computer that uploaded it), the time of its last change
// and whether it marks that thing deleted. A summary without a type stands for a file that holds no record.
struct CloudRecordSummary {
    QString recordType;
    QString identity;
    double time = 0;
    bool deleted = false;

    bool holdsRecord() const { return !recordType.isEmpty(); }
    // Whether the first record is newer than the second, of the same thing: the later time; at the same
    // time the deletion; then the first name, so that every computer takes the same record.
    static bool isNewer(const CloudRecordSummary& first, const QString& firstName,
                        const CloudRecordSummary& second, const QString& secondName);
    // Each record a thing of its own, never deleted: for records that say nothing of what they are about.
    static CloudRecordSummary ofItsOwn(const CloudRecord& record);
};

// How the records of a database tell what they are about. Runs on the database's own thread, and may use
// nothing but the record.
using CloudRecordSummarizer = std::function<CloudRecordSummary(const CloudRecord& record)>;
