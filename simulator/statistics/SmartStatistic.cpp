/*
 * Lists the drives of SimulatedDisks::physicalDisks as items keyed by serial number, which tells
 * apart two drives of the same model. The status is a constant 1, so a drive's reported health
 * never changes.
 */
#include "simulator/statistics/SmartStatistic.h"

#include "simulator/statistics/SimulatedDisks.h"

QList<SimulatedItem> SmartStatistic::items(const ReplyContext&) const {
    QList<SimulatedItem> items;
    for (const SimulatedDisks::PhysicalDisk& disk : SimulatedDisks::physicalDisks) {
        SimulatedItem item;
        item.key = QString::fromLatin1(disk.serial);
        item.attributes.append(QStringLiteral("name"), QString::fromLatin1(disk.model));
        item.attributes.append(QStringLiteral("bsd"), QString::fromLatin1(disk.bsd));
        item.attributes.append(QStringLiteral("status"), QStringLiteral("1"));
        items.append(item);
    }
    return items;
}
