#pragma once

#include <QSet>
#include <QString>

// Records of one type, as the folder's index picks them without reading the others: the newest record of
// each thing that the records are about, or every record of some things (see `CloudRecordSummary`).
struct CloudQuery {
    enum Pick {
        // The newest record of every thing whose newest record does not mark it deleted, at most the cap of
        // them (by the names of those records), and the newest record of each of the things given, whatever
        // it says.
        NewestOfEachThing,
        // Every record of the things given.
        EveryRecordOfTheThings,
    };
    QString recordType;
    Pick pick = NewestOfEachThing;
    QSet<QString> identities;

    static CloudQuery current(const QString& recordType, const QSet<QString>& alwaysAnswered = {}) {
        return {recordType, NewestOfEachThing, alwaysAnswered};
    }
    static CloudQuery about(const QString& recordType, const QSet<QString>& identities) {
        return {recordType, EveryRecordOfTheThings, identities};
    }
};
