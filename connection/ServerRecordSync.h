#pragma once

#include "platform/CloudRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>

// What this computer writes into the records of some servers, decided from their records as the files hold
// them now, so that the newest change of a server, by its "lastupdate", ends up in every record of it and
// on every computer. A server deleted here, or whose newest record is a deletion, has each record not yet
// marked deleted marked. A server listed here has each record older than its settings that holds the server
// otherwise brought up to date, and, where asked, a record made where it has none. Nothing else is written:
// a record newer than the settings is for the merge to take, and where nothing differs nothing is written.
struct ServerRecordSync {
    // The servers whose records are read, by uuid.
    QSet<QString> servers;
    // The settings of those of them listed here.
    QHash<QString, QVariantMap> listed;
    QSet<QString> deletedHere;
    bool uploadMissing = false;
    // The time the deletions are marked with, in seconds since 1970.
    double now = 0;

    // The records to write; runs on the cloud database's thread.
    QList<CloudRecord> changes(const QList<CloudRecord>& records) const;

    // A new "Server" record of the settings.
    static CloudRecord newRecord(const QVariantMap& settings);
};
