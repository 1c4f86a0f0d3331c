/*
 * Describes the one software RAID set as a single item built from the SimulatedDisks constants,
 * with its members as a comma-joined attribute.
 */
#include "simulator/statistics/SoftRaidStatistic.h"

#include "simulator/statistics/SimulatedDisks.h"

QList<SimulatedItem> SoftRaidStatistic::items(const ReplyContext&) const {
    SimulatedItem set;
    set.key = QString::fromLatin1(SimulatedDisks::softRaidKey);
    set.attributes.append(QStringLiteral("bsd"), QString::fromLatin1(SimulatedDisks::softRaidBsd));
    set.attributes.append(QStringLiteral("members"), QString::fromLatin1(SimulatedDisks::softRaidMembers));
    return {set};
}
