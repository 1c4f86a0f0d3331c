/*
 * Works out which cloud records have to be written again, without changing the ones it is given.
 * The records are first reduced to summaries and grouped by server; then the newest of each group
 * decides whether the server is treated as deleted or as living. A deletion ends the work for that
 * server, so its settings are written nowhere. The result holds altered copies and new records,
 * and nothing is kept between calls.
 */
#include "connection/ServerRecordSync.h"

#include "connection/ServerRecord.h"
#include "connection/SettingsValue.h"

namespace {

// The pointer refers into the list given to changes(), so a Summarized must not outlive that call.
struct Summarized {
    CloudRecordSummary summary;
    const CloudRecord* record;
};

} // namespace

CloudRecord ServerRecordSync::newRecord(const QVariantMap& settings) {
    CloudRecord record(QStringLiteral("Server"));
    record.setObject(settings.value("uuid").toString(), "uuid");
    ServerRecord::writeSettings(record, settings);
    return record;
}

QList<CloudRecord> ServerRecordSync::changes(const QList<CloudRecord>& records) const {
    QHash<QString, QList<Summarized>> byServer;
    for (const CloudRecord& record : records) {
        const CloudRecordSummary summary = ServerRecord::summary(record);
        if (servers.contains(summary.identity))
            byServer[summary.identity].append({summary, &record});
    }
    QList<CloudRecord> changed;
    for (const QString& uuid : servers) {
        const QList<Summarized> held = byServer.value(uuid);
        const Summarized* newest = nullptr;
        for (const Summarized& each : held) {
            if (!newest || CloudRecordSummary::isNewer(each.summary, each.record->recordName(),
                                                       newest->summary, newest->record->recordName()))
                newest = &each;
        }
        if (deletedHere.contains(uuid) || (newest && newest->summary.deleted)) {
            // One left unmarked would bring the server back wherever it is taken as the newest.
            for (const Summarized& each : held) {
                if (each.summary.deleted)
                    continue;
                // The reference is used up before the next append, which may move the list's
                // elements.
                CloudRecord& marked = changed.emplace_back(*each.record);
                marked.setObject(1, "deleted");
                // The deletion takes the present time, so that it doesn't carry the older time of
                // the change it replaces.
                marked.setObject(now, "lastupdate");
            }
            continue;
        }
        const auto settings = listed.constFind(uuid);
        if (settings == listed.cend())
            continue;
        if (held.isEmpty() && uploadMissing)
            changed.append(newRecord(*settings));
        // For settings changed at 200, a record of time 150 with another port is rewritten, while
        // one of time 200 or 250 is left alone. Records already marked deleted keep their mark
        // even when the newest record is a living one.
        const double changedHere = SettingsValue::toDouble(settings->value("lastupdate"));
        for (const Summarized& each : held) {
            if (each.summary.deleted || each.summary.time >= changedHere ||
                ServerRecord::holdsServer(*each.record, *settings))
                continue;
            CloudRecord& updated = changed.emplace_back(*each.record);
            ServerRecord::writeSettings(updated, *settings);
        }
    }
    return changed;
}
