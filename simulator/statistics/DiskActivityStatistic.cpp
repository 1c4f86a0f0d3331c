#include "simulator/statistics/DiskActivityStatistic.h"

#include "simulator/statistics/SimulatedDisks.h"

QList<SimulatedItem> DiskActivityStatistic::items(const ReplyContext&) const {
    QList<SimulatedItem> items;
    for (const SimulatedDisks::PhysicalDisk& disk : SimulatedDisks::physicalDisks) {
        SimulatedItem item;
        item.key = QString::fromLatin1(disk.bsd);
        item.attributes.append(QStringLiteral("bsd"), item.key);
        item.attributes.append(QStringLiteral("n"), QString::fromLatin1(disk.model));
        item.attributes.append(QStringLiteral("mounts"), QString::fromUtf8(disk.mounts));
        items.append(item);
    }
    return items;
}

QXmlStreamAttributes DiskActivityStatistic::sample(const ReplyContext& context, const SimulatedItem& item,
                                                   double time, double slotSeconds) const {
    double peak = 0;
    for (const SimulatedDisks::PhysicalDisk& disk : SimulatedDisks::physicalDisks) {
        if (item.key == QLatin1String(disk.bsd))
            peak = disk.peakRead;
    }
    const double reading = wander(context, item.key + QStringLiteral("-read"), time, slotSeconds);
    const double writing = wander(context, item.key + QStringLiteral("-write"), time, slotSeconds);
    const double read = peak * reading * reading * reading;
    const double write = peak * 0.6 * writing * writing * writing;
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("r"), whole(read));
    attributes.append(QStringLiteral("w"), whole(write));
    attributes.append(QStringLiteral("rIOPS"), whole(read / 65536));
    attributes.append(QStringLiteral("wIOPS"), whole(write / 32768));
    return attributes;
}
