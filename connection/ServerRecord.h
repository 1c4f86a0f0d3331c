#pragma once

#include "platform/CloudRecord.h"
#include "platform/CloudRecordSummary.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The fields of a "Server" record that the server list takes, read once from a record that another computer,
// a sync tool or a slip may have written: each converted to the type the list keeps and in its range, so that
// nothing else reaches the settings. A field that cannot be is not taken; a record whose identifier or
// address cannot be taken whole is not merged at all, since cut short it would name another server.
struct ServerRecord {
    // What was wrong with a field, for the log.
    struct Fault {
        enum Kind { Missing, LongText, WrongKind, OutOfRange, DiscoveredServer };
        QString field;
        Kind kind;
        // "a field 'port' that is no number"
        QString found;
        // "the field is not taken"
        QString outcome;
    };

    // Nothing when the record cannot be merged; the faults met either way.
    static std::optional<ServerRecord> read(const CloudRecord& record, QList<Fault>* faults);

    // What the cloud database's index keeps of a record: its "uuid" (a text, whatever the merge takes), its
    // "lastupdate" and its deletion, read as the merge reads them.
    static CloudRecordSummary summary(const CloudRecord& record);
    // Whether the record holds the server as the settings would be written into it: the same name, address,
    // port and TLS bypass.
    static bool holdsServer(const CloudRecord& record, const QVariantMap& settings);
    // The record's fields from a server's settings, in the types the record keeps.
    static void writeSettings(CloudRecord& record, const QVariantMap& settings);

    // The settings handed to the server list: "uuid", the fields the record has, "synced".
    QVariantMap settings() const;

    QString uuid;
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<qint64> port;
    // Seconds since 1970.
    std::optional<double> lastupdate;
    std::optional<bool> sslBypass;
    // 1 once the server was deleted somewhere.
    qint64 deleted = 0;
};
