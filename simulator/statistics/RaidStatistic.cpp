/*
 * Describes one fixed RAID set as a single item with two member slices, both online. The set is
 * keyed by a UUID, while member() uses a slice's device name as both its key and its bsd
 * attribute, so the two cannot differ.
 */
#include "simulator/statistics/RaidStatistic.h"

namespace {

QXmlStreamAttributes member(const QString& key, const QString& status) {
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("key"), key);
    attributes.append(QStringLiteral("bsd"), key);
    attributes.append(QStringLiteral("status"), status);
    return attributes;
}

} // namespace

QList<SimulatedItem> RaidStatistic::items(const ReplyContext&) const {
    SimulatedItem set;
    set.key = QStringLiteral("3C9A5E71-2B4D-4F68-A1C3-E5B7D9F0A2C4");
    set.attributes.append(QStringLiteral("bsd"), QStringLiteral("disk5"));
    set.attributes.append(QStringLiteral("status"), QStringLiteral("Online"));
    set.members = {member(QStringLiteral("disk6s2"), QStringLiteral("Online")),
                   member(QStringLiteral("disk7s2"), QStringLiteral("Online"))};
    return {set};
}
