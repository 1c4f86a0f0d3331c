#include "platform/CloudQuery.h"

bool CloudQuery::matches(const CloudRecord& record) const {
    if (record.recordType() != recordType)
        return false;
    if (key.isEmpty())
        return true;
    const QVariant field = record.objectForKey(key);
    return field.typeId() == QMetaType::QString && values.contains(field.toString());
}
