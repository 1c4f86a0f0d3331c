#include "panels/StructuredDisks.h"

#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 kGroupingPlatform = 7;

bool isShown(const DiskStatCollectorItem& volume) {
    static const QStringList hiddenNames{"Recovery HD", "Boot OSX", "Boot OS X"};
    return !volume.temporary && !volume.name.isEmpty() && !hiddenNames.contains(volume.name);
}

template <class Item>
void appendOnce(std::vector<std::shared_ptr<Item>>& list, const std::shared_ptr<Item>& item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

void appendOnce(QStringList& list, const QString& text) {
    if (!list.contains(text))
        list.append(text);
}

// Where the volume lies: its disks (or RAID members) go into the partition, and the answer is the key
// the volume groups by before its kind is looked at; null when nothing says.
QString placeOnDisks(DiskPartitionEntry& partition, const DiskStatCollectorItem& volume,
                     const DiskCollectors& collectors) {
    QStringList members =
        collectors.softRaid ? collectors.softRaid->disksForBSDKey(volume.bsd) : QStringList();
    // A set that lists itself among its members is not a disk under itself.
    members.removeAll(volume.bsd);
    if (!members.isEmpty()) {
        partition.physicalDiskKeys = members;
        partition.groupIdentifier = volume.key;
        return volume.bsd;
    }
    if (!collectors.diskInfo)
        return {};
    const QString physical = collectors.diskInfo->physicalBSDForPartition(volume.bsd);
    const auto disks = collectors.diskInfo->stuctureForBSD(volume.bsd);
    for (const auto& disk : disks) {
        if (!disk->key.isEmpty())
            partition.physicalDiskKeys.append(disk->key);
    }
    if (disks.size() != 1) {
        if (!disks.empty())
            partition.groupIdentifier = volume.key;
        return physical;
    }
    const DiskInfoStatCollectorItem& disk = *disks.front();
    if (disk.info.contains("serial"))
        partition.groupIdentifier = disk.info.value("serial");
    if (disk.info.contains("name"))
        partition.physicalDiskName = disk.info.value("name");
    return !disk.key.isEmpty() && volume.bsd.startsWith(disk.key) ? disk.key : physical;
}

// The volume's kind can say where it lies better than its disks.
QString groupingKey(const DiskStatCollectorItem& volume, const QString& placement) {
    switch (volume.type) {
    case 2:
        return "_network";
    case 3:
    case 4:
        return "_removable";
    case 6:
        return "_notmounted";
    default:
        break;
    }
    if (!placement.isEmpty())
        return placement;
    if (volume.unitID != 0 && volume.partitionID != 0)
        return QString("disk%1s%2").arg(volume.unitID).arg(volume.partitionID);
    return volume.bsd;
}

bool matchesByPrefix(qint64 platform) {
    return platform == 3 || platform == 4 || platform == 6 || (platform >= 8 && platform <= 13);
}

// The disk-activity items of the volume by the platform's rules, then those of the disks under it; and
// the drive-health items of those disks.
void matchActivity(DiskPartitionEntry& partition, const DiskStatCollectorItem& volume,
                   const DiskCollectors& collectors, qint64 platform) {
    QStringList keys;
    if (const DiskActivityStatCollector* activity = collectors.activity) {
        const auto addMatching = [&](const std::function<bool(const DiskActivityStatCollectorItem&)>& rule) {
            for (const auto& item : activity->items()) {
                const auto& disk = static_cast<const DiskActivityStatCollectorItem&>(*item);
                // A disk without a key would be the prefix and the suffix of every name.
                if (!disk.key.isEmpty() && rule(disk))
                    appendOnce(keys, disk.key);
            }
        };
        QString bareName = volume.name;
        bareName.remove('\\');
        if (!bareName.isEmpty() && platform == 6)
            addMatching([&](const auto& disk) { return disk.mounts.contains(bareName); });
        if (!bareName.isEmpty() && platform == 5)
            addMatching([&](const auto& disk) { return disk.name.contains(bareName); });
        if (platform == 2) {
            addMatching([&](const auto& disk) {
                return volume.bsd.endsWith(disk.key) || volume.path.endsWith(disk.key);
            });
        }
        if (matchesByPrefix(platform)) {
            addMatching([&](const auto& disk) {
                return volume.bsd.startsWith(disk.key) || volume.path.startsWith(disk.key);
            });
        }
    }
    for (const QString& physical : partition.physicalDiskKeys) {
        if (collectors.activity) {
            if (const auto disk = collectors.activity->itemWithBSD(physical))
                appendOnce(keys, disk->key);
        }
        if (collectors.smart)
            appendOnce(partition.smartCollectors, collectors.smart->itemWithBSD(physical));
    }
    partition.activityCollectors = keys;
}

void addToGroup(DiskGroupEntry& group, DiskPartitionEntry partition) {
    if (!partition.physicalDiskName.isNull())
        group.physicalDiskName = partition.physicalDiskName;
    if (!partition.groupIdentifier.isNull())
        group.groupIdentifier = partition.groupIdentifier;
    for (const QString& key : partition.activityCollectors)
        appendOnce(group.activityCollectors, key);
    for (const auto& drive : partition.smartCollectors)
        appendOnce(group.smartCollectors, drive);
    group.partitions.push_back(std::move(partition));
}

} // namespace

namespace StructuredDisks {

int diskGroupTypeForType(qint64 type) {
    static constexpr int groupTypes[] = {0, 1, 3, 4, 5, 6, 7};
    return type >= 0 && type < qint64(std::size(groupTypes)) ? groupTypes[type] : 6;
}

std::vector<DiskGroupEntry> structuredDisks(const DiskCollectors& collectors, qint64 platform) {
    std::vector<DiskGroupEntry> groups;
    if (!collectors.disks)
        return groups;
    QHash<QString, size_t> groupIndex;
    for (const auto& item : collectors.disks->items()) {
        const auto volume = std::static_pointer_cast<DiskStatCollectorItem>(item);
        if (!isShown(*volume))
            continue;
        DiskPartitionEntry partition;
        partition.name = volume->name;
        partition.label = volume->label;
        partition.bsd = volume->bsd;
        partition.collector = volume;
        partition.mounted = volume->mounted;
        partition.key = volume->key;
        const QString key = groupingKey(*volume, placeOnDisks(partition, *volume, collectors));
        const QString groupKey = platform == kGroupingPlatform ? key : volume->key;
        if (groupKey.isEmpty())
            continue;
        partition.hasActivity = collectors.activity != nullptr;
        matchActivity(partition, *volume, collectors, platform);

        auto found = groupIndex.constFind(groupKey);
        if (found == groupIndex.cend()) {
            DiskGroupEntry group;
            group.groupKey = groupKey;
            group.type = diskGroupTypeForType(volume->type);
            found = groupIndex.insert(groupKey, groups.size());
            groups.push_back(std::move(group));
        }
        addToGroup(groups[*found], std::move(partition));
    }
    return groups;
}

} // namespace StructuredDisks
