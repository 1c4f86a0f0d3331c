#pragma once

#include "platform/CloudFolder.h"
#include "platform/CloudRecord.h"

#include <QSet>
#include <QString>

// Records of one type: all of them, or those whose text field holds one of the given texts.
struct CloudQuery {
    QString recordType;
    QString key;
    QSet<QString> values;

    static CloudQuery all(const QString& recordType) { return {recordType, {}, {}}; }
    static CloudQuery matching(const QString& recordType, const QString& key, const QSet<QString>& values) {
        return {recordType, key, values};
    }
    bool matches(const CloudRecord& record) const;
    // The records of the contents that it matches, in name order.
    QList<CloudRecord> recordsIn(const CloudFolderContents& contents) const;
};
