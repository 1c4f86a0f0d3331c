/*
 * Decides which of two summaries is newer and makes summaries for records that stand alone.
 */
#include "platform/CloudRecordSummary.h"

#include <tuple>

bool CloudRecordSummary::isNewer(const CloudRecordSummary& first, const QString& firstName,
                                 const CloudRecordSummary& second, const QString& secondName) {
    if (std::tie(first.time, first.deleted) != std::tie(second.time, second.deleted))
        return std::tie(first.time, first.deleted) > std::tie(second.time, second.deleted);
    // At equal time and flag "A" beats "B"; equal names make neither one newer.
    return firstName < secondName;
}

CloudRecordSummary CloudRecordSummary::ofItsOwn(const CloudRecord& record) {
    return {record.recordType(), record.recordName(), 0, false};
}
