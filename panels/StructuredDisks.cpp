#include "panels/StructuredDisks.h"

#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <set>

namespace {

constexpr qint64 kGroupingPlatform = 7;
// The most disks (or set members) a volume is placed on. Real volumes lie on a few; an agent that names a
// device in thousands of disks or sets must not make every volume carry them all.
constexpr qsizetype kMaxDisksPerVolume = 64;

bool isShown(const DiskStatCollectorItem& volume) {
    static const QStringList hiddenNames{"Recovery HD", "Boot OSX", "Boot OS X"};
    return !volume.temporary && !volume.name.isEmpty() && !hiddenNames.contains(volume.name);
}

QString identity(const QString& key) {
    return key;
}
// Drives are told apart by what they are; a missing one is no entry.
const void* identity(const std::shared_ptr<SMARTStatCollectorItem>& drive) {
    return drive.get();
}
bool isEntry(const QString&) {
    return true;
}
bool isEntry(const std::shared_ptr<SMARTStatCollectorItem>& drive) {
    return drive != nullptr;
}

// A list that takes each entry once, without searching itself.
template <class List, class Entry> class OnceList {
public:
    List list;
    void append(const Entry& entry) {
        if (isEntry(entry) && !m_held.contains(identity(entry))) {
            m_held.insert(identity(entry));
            list.push_back(entry);
        }
    }

private:
    QSet<decltype(identity(std::declval<Entry>()))> m_held;
};
using KeyList = OnceList<QStringList, QString>;
using DriveList =
    OnceList<std::vector<std::shared_ptr<SMARTStatCollectorItem>>, std::shared_ptr<SMARTStatCollectorItem>>;

// The collectors' lookups by BSD name and by key, each answered from a table made once for the whole
// structure: a lookup per volume must not walk every disk, set and activity item. Each answers as the
// collector's own lookup does.
class DiskIndex {
public:
    DiskIndex(const DiskCollectors& collectors, qint64 platform) {
        if (collectors.softRaid) {
            for (const auto& item : collectors.softRaid->items()) {
                const auto& set = static_cast<const SoftRAIDStatCollectorItem&>(*item);
                if (set.bsd.isNull())
                    continue;
                QStringList& members = m_raidMembers[set.bsd];
                members.append(
                    set.members.first(std::min(set.members.size(), kMaxDisksPerVolume - members.size())));
            }
        }
        if (collectors.diskInfo) {
            for (const auto& item : collectors.diskInfo->items()) {
                const auto disk = std::static_pointer_cast<DiskInfoStatCollectorItem>(item);
                addHolder(disk->key, disk);
                for (const QString& partition : disk->partitions)
                    addHolder(partition, disk);
            }
            for (auto at = m_holders.cbegin(); at != m_holders.cend(); ++at) {
                QStringList& keys = m_holderKeys[at.key()];
                for (const auto& disk : at.value()) {
                    if (!disk->key.isEmpty())
                        keys.append(disk->key);
                }
            }
        }
        if (collectors.activity)
            indexActivity(collectors.activity->items(), platform);
        if (collectors.smart) {
            for (const auto& item : collectors.smart->items()) {
                const auto drive = std::static_pointer_cast<SMARTStatCollectorItem>(item);
                if (!drive->temporary && !drive->bsd.isNull() && !m_drives.contains(drive->bsd))
                    m_drives.insert(drive->bsd, drive);
            }
        }
    }

    // The members of the software RAID sets with that BSD name.
    QStringList raidMembers(const QString& bsd) const {
        return bsd.isNull() ? QStringList() : m_raidMembers.value(bsd);
    }
    // The physical disks whose name or partitions hold the BSD name, in order.
    const std::vector<std::shared_ptr<DiskInfoStatCollectorItem>>& holders(const QString& bsd) const {
        static const std::vector<std::shared_ptr<DiskInfoStatCollectorItem>> none;
        const auto found = bsd.isNull() ? m_holders.cend() : m_holders.constFind(bsd);
        return found == m_holders.cend() ? none : *found;
    }
    // The keys of those disks, for each volume with that BSD name to share.
    QStringList holderKeys(const QString& bsd) const {
        return bsd.isNull() ? QStringList() : m_holderKeys.value(bsd);
    }
    const DiskActivityStatCollectorItem* activityWithBSD(const QString& bsd) const {
        return bsd.isNull() ? nullptr : m_activityByBSD.value(bsd);
    }
    std::shared_ptr<SMARTStatCollectorItem> driveWithBSD(const QString& bsd) const {
        return bsd.isNull() ? nullptr : m_drives.value(bsd);
    }

    // The activity items, by position, mounting a volume of that name.
    QList<int> activityMounting(const QString& name) const { return m_activityByMount.value(name); }
    // The activity items, by position, whose key begins (or ends) the text.
    void activityKeyedBy(const QString& text, bool prefix, QSet<int>& found) const {
        for (const qsizetype length : m_keyLengths) {
            if (length > text.size())
                break;
            const auto at = m_activityByKey.constFind(prefix ? text.first(length) : text.last(length));
            if (at != m_activityByKey.cend())
                found.insert(*at);
        }
    }

private:
    void addHolder(const QString& bsd, const std::shared_ptr<DiskInfoStatCollectorItem>& disk) {
        if (bsd.isNull())
            return;
        auto& holders = m_holders[bsd];
        if (qsizetype(holders.size()) < kMaxDisksPerVolume && (holders.empty() || holders.back() != disk))
            holders.push_back(disk);
    }

    void indexActivity(const std::vector<std::shared_ptr<StatCollectorItem>>& items, qint64 platform) {
        std::set<qsizetype> lengths;
        for (int i = 0; i < int(items.size()); ++i) {
            const auto& disk = static_cast<const DiskActivityStatCollectorItem&>(*items[size_t(i)]);
            if (!disk.bsd.isNull() && !m_activityByBSD.contains(disk.bsd))
                m_activityByBSD.insert(disk.bsd, &disk);
            // A disk without a key would be the prefix and the suffix of every name.
            if (!disk.key.isEmpty()) {
                m_activityByKey.insert(disk.key, i);
                lengths.insert(disk.key.size());
            }
            if (platform == 6) {
                for (const QString& mount : disk.mounts) {
                    QList<int>& mounting = m_activityByMount[mount];
                    if (mounting.isEmpty() || mounting.back() != i)
                        mounting.append(i);
                }
            }
        }
        m_keyLengths.assign(lengths.begin(), lengths.end());
    }

    QHash<QString, QStringList> m_raidMembers;
    QHash<QString, std::vector<std::shared_ptr<DiskInfoStatCollectorItem>>> m_holders;
    QHash<QString, QStringList> m_holderKeys;
    QHash<QString, const DiskActivityStatCollectorItem*> m_activityByBSD;
    QHash<QString, int> m_activityByKey;
    std::vector<qsizetype> m_keyLengths;
    QHash<QString, QList<int>> m_activityByMount;
    QHash<QString, std::shared_ptr<SMARTStatCollectorItem>> m_drives;
};

// Where the volume lies: its disks (or RAID members) go into the partition, and the answer is the key
// the volume groups by before its kind is looked at; null when nothing says.
QString placeOnDisks(DiskPartitionEntry& partition, const DiskStatCollectorItem& volume,
                     const DiskIndex& index) {
    QStringList members = index.raidMembers(volume.bsd);
    // A set that lists itself among its members is not a disk under itself.
    members.removeAll(volume.bsd);
    if (!members.isEmpty()) {
        partition.physicalDiskKeys = members;
        partition.groupIdentifier = volume.key;
        return volume.bsd;
    }
    const auto& disks = index.holders(volume.bsd);
    const QString physical = disks.empty() ? QString() : disks.front()->key;
    partition.physicalDiskKeys = index.holderKeys(volume.bsd);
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

// The activity items and drives of the disks under a volume.
struct DiskMatch {
    QStringList activityKeys;
    std::vector<std::shared_ptr<SMARTStatCollectorItem>> drives;
};

// The disks under a volume follow from its BSD name alone, and an agent may give thousands of volumes the
// same one: each name is matched once, its volumes share the lists.
DiskMatch matchDisks(const QStringList& physicalDiskKeys, const QString& bsd, const DiskIndex& index,
                     QHash<QString, DiskMatch>& byBSD) {
    // A null name and an empty one are told apart by the index, not by the hash.
    const bool shared = !bsd.isEmpty();
    const auto found = shared ? byBSD.constFind(bsd) : byBSD.cend();
    if (found != byBSD.cend())
        return *found;
    KeyList keys;
    DriveList drives;
    for (const QString& physical : physicalDiskKeys) {
        if (const DiskActivityStatCollectorItem* disk = index.activityWithBSD(physical))
            keys.append(disk->key);
        drives.append(index.driveWithBSD(physical));
    }
    DiskMatch match{keys.list, drives.list};
    if (shared)
        byBSD.insert(bsd, match);
    return match;
}

// The disk-activity items of the volume by the platform's rules, in item order, then those of the disks
// under it; and the drive-health items of those disks.
void matchActivity(DiskPartitionEntry& partition, const DiskStatCollectorItem& volume,
                   const DiskCollectors& collectors, const DiskIndex& index, qint64 platform,
                   QHash<QString, DiskMatch>& byBSD) {
    KeyList keys;
    if (const DiskActivityStatCollector* activity = collectors.activity) {
        // Each rule adds the items it matches in item order.
        const auto addMatched = [&](const QSet<int>& matched) {
            QList<int> inOrder(matched.begin(), matched.end());
            std::sort(inOrder.begin(), inOrder.end());
            for (int i : inOrder)
                keys.append(activity->items()[size_t(i)]->key);
        };
        QString bareName = volume.name;
        bareName.remove('\\');
        if (!bareName.isEmpty() && platform == 6) {
            const QList<int> mounting = index.activityMounting(bareName);
            addMatched(QSet<int>(mounting.begin(), mounting.end()));
        }
        if (!bareName.isEmpty() && platform == 5) {
            QSet<int> named;
            for (int i = 0; i < int(activity->items().size()); ++i) {
                const auto& disk =
                    static_cast<const DiskActivityStatCollectorItem&>(*activity->items()[size_t(i)]);
                if (!disk.key.isEmpty() && disk.name.contains(bareName))
                    named.insert(i);
            }
            addMatched(named);
        }
        if (platform == 2 || matchesByPrefix(platform)) {
            const bool prefix = platform != 2;
            QSet<int> keyed;
            index.activityKeyedBy(volume.bsd, prefix, keyed);
            index.activityKeyedBy(volume.path, prefix, keyed);
            addMatched(keyed);
        }
    }
    const DiskMatch disks = matchDisks(partition.physicalDiskKeys, volume.bsd, index, byBSD);
    if (keys.list.isEmpty()) {
        partition.activityCollectors = disks.activityKeys;
    } else {
        for (const QString& key : disks.activityKeys)
            keys.append(key);
        partition.activityCollectors = keys.list;
    }
    partition.smartCollectors = disks.drives;
}

// A group being made, with what it lists already.
struct GroupBuilder {
    DiskGroupEntry group;
    KeyList activityKeys;
    DriveList drives;

    void add(DiskPartitionEntry partition) {
        if (!partition.physicalDiskName.isNull())
            group.physicalDiskName = partition.physicalDiskName;
        if (!partition.groupIdentifier.isNull())
            group.groupIdentifier = partition.groupIdentifier;
        // Volumes on the same disks share their lists: a list added already adds nothing.
        if (!sameList(partition.activityCollectors, m_lastActivity)) {
            for (const QString& key : partition.activityCollectors)
                activityKeys.append(key);
            m_lastActivity = partition.activityCollectors;
        }
        if (partition.smartCollectors != m_lastDrives) {
            for (const auto& drive : partition.smartCollectors)
                drives.append(drive);
            m_lastDrives = partition.smartCollectors;
        }
        group.partitions.push_back(std::move(partition));
    }

private:
    static bool sameList(const QStringList& a, const QStringList& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    }

    QStringList m_lastActivity;
    std::vector<std::shared_ptr<SMARTStatCollectorItem>> m_lastDrives;
};

} // namespace

namespace StructuredDisks {

int diskGroupTypeForType(qint64 type) {
    static constexpr int groupTypes[] = {0, 1, 3, 4, 5, 6, 7};
    return type >= 0 && type < qint64(std::size(groupTypes)) ? groupTypes[type] : 6;
}

std::vector<DiskGroupEntry> structuredDisks(const DiskCollectors& collectors, qint64 platform) {
    if (!collectors.disks)
        return {};
    const DiskIndex index(collectors, platform);
    std::vector<GroupBuilder> builders;
    QHash<QString, size_t> groupIndex;
    QHash<QString, DiskMatch> disksByBSD;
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
        const QString key = groupingKey(*volume, placeOnDisks(partition, *volume, index));
        const QString groupKey = platform == kGroupingPlatform ? key : volume->key;
        if (groupKey.isEmpty())
            continue;
        partition.hasActivity = collectors.activity != nullptr;
        matchActivity(partition, *volume, collectors, index, platform, disksByBSD);

        auto found = groupIndex.constFind(groupKey);
        if (found == groupIndex.cend()) {
            GroupBuilder builder;
            builder.group.groupKey = groupKey;
            builder.group.type = diskGroupTypeForType(volume->type);
            found = groupIndex.insert(groupKey, builders.size());
            builders.push_back(std::move(builder));
        }
        builders[*found].add(std::move(partition));
    }
    std::vector<DiskGroupEntry> groups;
    groups.reserve(builders.size());
    for (GroupBuilder& builder : builders) {
        builder.group.activityCollectors = builder.activityKeys.list;
        builder.group.smartCollectors = builder.drives.list;
        groups.push_back(std::move(builder.group));
    }
    return groups;
}

} // namespace StructuredDisks
