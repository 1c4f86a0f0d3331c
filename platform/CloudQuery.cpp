/*
 * Picks records out of a folder's contents by type and, when a key is set, by the text in that
 * field.
 */
#include "platform/CloudQuery.h"

bool CloudQuery::matches(const CloudRecord& record) const {
    if (record.recordType() != recordType)
        return false;
    if (key.isEmpty())
        return true;
    const QVariant field = record.objectForKey(key);
    // An absent field gives an invalid variant, which fails the type test just as a number does.
    return field.typeId() == QMetaType::QString && values.contains(field.toString());
}

QList<CloudRecord> CloudQuery::recordsIn(const CloudFolderContents& contents) const {
    QList<CloudRecord> records;
    for (const CloudFolderEntry& entry : contents) {
        if (!entry.record.isNull() && matches(entry.record))
            records.append(entry.record);
    }
    return records;
}
