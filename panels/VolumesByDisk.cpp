#include "panels/VolumesByDisk.h"

#include "collectors/DiskActivityStatCollector.h"
#include "panels/StructuredDisks.h"

#include <algorithm>

namespace {

// The most volumes a disk's header names: an agent could report thousands on one disk.
constexpr qsizetype kMaxNames = 64;

} // namespace

VolumesByDisk::VolumesByDisk(const std::vector<DiskGroupEntry>& structure) {
    for (const DiskGroupEntry& group : structure) {
        for (const DiskPartitionEntry& partition : group.partitions) {
            for (const QString& disk : partition.activityCollectors)
                m_volumes[disk].append(m_names.size());
            m_names.append(partition.name);
        }
    }
}

QStringList VolumesByDisk::namesOn(const DiskActivityStatCollectorItem& disk) const {
    QList<qsizetype> places;
    for (const QString* identifier : {&disk.bsd, &disk.name, &disk.key}) {
        // A disk without a device or a name is not found by an empty one; every disk is by its key.
        if (identifier->isNull() && identifier != &disk.key)
            continue;
        places += m_volumes.value(*identifier);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    places.resize(std::min(places.size(), kMaxNames));
    QStringList names;
    for (const qsizetype place : places)
        names.append(m_names[place]);
    return names;
}
