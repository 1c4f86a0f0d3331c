#include "simulator/statistics/DiskInfoStatistic.h"

#include "simulator/statistics/SimulatedDisks.h"

QList<SimulatedItem> DiskInfoStatistic::items(const ReplyContext&) const {
    QList<SimulatedItem> items;
    for (const SimulatedDisks::PhysicalDisk& disk : SimulatedDisks::physicalDisks) {
        SimulatedItem item;
        item.key = QString::fromLatin1(disk.bsd);
        item.attributes.append(QStringLiteral("bsd"), item.key);
        item.attributes.append(QStringLiteral("manufacturer"), QString::fromLatin1(disk.manufacturer));
        item.attributes.append(QStringLiteral("model"), QString::fromLatin1(disk.model));
        item.attributes.append(QStringLiteral("serial"), QString::fromLatin1(disk.serial));
        item.attributes.append(QStringLiteral("type"), QString::fromLatin1(disk.medium));
        item.attributes.append(QStringLiteral("partitions"), QString::fromLatin1(disk.partitions));
        items.append(item);
    }
    return items;
}
