#include "panels/DiskStructureBuilder.h"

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
// collector's own lookup does. The tables are filled an item at a time, the collectors in turn.
class DiskIndex {
public:
    void addRaidSet(const SoftRAIDStatCollectorItem& set) {
        if (set.bsd.isNull())
            return;
        QStringList& members = m_raidMembers[set.bsd];
        members.append(set.members.first(std::min(set.members.size(), kMaxDisksPerVolume - members.size())));
    }

    void addDisk(const std::shared_ptr<DiskInfoStatCollectorItem>& disk) {
        addHolder(disk->key, disk);
        for (const QString& partition : disk->partitions)
            addHolder(partition, disk);
    }

    // The activity item at that position of the collector's items.
    void addActivity(const DiskActivityStatCollectorItem& disk, int position, qint64 platform) {
        if (!disk.bsd.isNull() && !m_activityByBSD.contains(disk.bsd))
            m_activityByBSD.insert(disk.bsd, position);
        // A disk without a key would be the prefix and the suffix of every name.
        if (!disk.key.isEmpty()) {
            m_activityByKey.insert(disk.key, position);
            m_keyLengthsMet.insert(disk.key.size());
        }
        if (platform == 6) {
            for (const QString& mount : disk.mounts) {
                QList<int>& mounting = m_activityByMount[mount];
                if (mounting.isEmpty() || mounting.back() != position)
                    mounting.append(position);
            }
        }
    }
    void endActivity() { m_keyLengths.assign(m_keyLengthsMet.begin(), m_keyLengthsMet.end()); }

    void addDrive(const std::shared_ptr<SMARTStatCollectorItem>& drive) {
        if (!drive->temporary && !drive->bsd.isNull() && !m_drives.contains(drive->bsd))
            m_drives.insert(drive->bsd, drive);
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
    // The keys of those disks, for each volume with that BSD name to share; worked out for the names that
    // volumes ask for only.
    QStringList holderKeys(const QString& bsd) {
        if (bsd.isNull())
            return {};
        const auto found = m_holderKeys.constFind(bsd);
        if (found != m_holderKeys.cend())
            return *found;
        QStringList keys;
        for (const auto& disk : holders(bsd)) {
            if (!disk->key.isEmpty())
                keys.append(disk->key);
        }
        m_holderKeys.insert(bsd, keys);
        return keys;
    }
    // The position of the activity item with that BSD name; -1 when none has it.
    int activityWithBSD(const QString& bsd) const {
        return bsd.isNull() ? -1 : m_activityByBSD.value(bsd, -1);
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

    QHash<QString, QStringList> m_raidMembers;
    QHash<QString, std::vector<std::shared_ptr<DiskInfoStatCollectorItem>>> m_holders;
    QHash<QString, QStringList> m_holderKeys;
    QHash<QString, int> m_activityByBSD;
    QHash<QString, int> m_activityByKey;
    std::set<qsizetype> m_keyLengthsMet;
    std::vector<qsizetype> m_keyLengths;
    QHash<QString, QList<int>> m_activityByMount;
    QHash<QString, std::shared_ptr<SMARTStatCollectorItem>> m_drives;
};

// Where the volume lies: its disks (or RAID members) go into the partition, and the answer is the key
// the volume groups by before its kind is looked at; null when nothing says.
QString placeOnDisks(DiskPartitionEntry& partition, const DiskStatCollectorItem& volume, DiskIndex& index) {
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

// The collector's item at a position found in the index; none when the collector holds no such item.
const StatCollectorItem* itemAt(const StatCollector* collector, int position) {
    if (!collector || position < 0 || size_t(position) >= collector->items().size())
        return nullptr;
    return collector->items()[size_t(position)].get();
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
                     const DiskActivityStatCollector* activity, QHash<QString, DiskMatch>& byBSD) {
    // A null name and an empty one are told apart by the index, not by the hash.
    const bool shared = !bsd.isEmpty();
    const auto found = shared ? byBSD.constFind(bsd) : byBSD.cend();
    if (found != byBSD.cend())
        return *found;
    KeyList keys;
    DriveList drives;
    for (const QString& physical : physicalDiskKeys) {
        if (const StatCollectorItem* disk = itemAt(activity, index.activityWithBSD(physical)))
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
                   const DiskActivityStatCollector* activity, const DiskIndex& index, qint64 platform,
                   QHash<QString, DiskMatch>& byBSD) {
    KeyList keys;
    if (activity) {
        // Each rule adds the items it matches in item order.
        const auto addMatched = [&](const QSet<int>& matched) {
            QList<int> inOrder(matched.begin(), matched.end());
            std::sort(inOrder.begin(), inOrder.end());
            for (int i : inOrder) {
                if (const StatCollectorItem* disk = itemAt(activity, i))
                    keys.append(disk->key);
            }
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
    const DiskMatch disks = matchDisks(partition.physicalDiskKeys, volume.bsd, index, activity, byBSD);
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

struct DiskStructureBuilder::Work {
    // The collectors are gone through in this order, each an item at a time, then the groups are made.
    enum class Phase { RaidSets, Disks, Activity, Drives, Volumes, Done };

    DiskCollectors collectors;
    qint64 platform = 0;
    Phase phase = Phase::RaidSets;
    // The position of the next item of the phase's collector.
    size_t next = 0;
    DiskIndex index;
    std::vector<GroupBuilder> builders;
    QHash<QString, size_t> groupIndex;
    QHash<QString, DiskMatch> disksByBSD;
    std::vector<DiskGroupEntry> groups;

    // The items of the phase's collector; none when the collector is missing.
    const std::vector<std::shared_ptr<StatCollectorItem>>* phaseItems() const {
        const StatCollector* collector = nullptr;
        switch (phase) {
        case Phase::RaidSets:
            collector = collectors.softRaid.get();
            break;
        case Phase::Disks:
            collector = collectors.diskInfo.get();
            break;
        case Phase::Activity:
            collector = collectors.activity.get();
            break;
        case Phase::Drives:
            collector = collectors.smart.get();
            break;
        case Phase::Volumes:
            collector = collectors.disks.get();
            break;
        case Phase::Done:
            break;
        }
        return collector ? &collector->items() : nullptr;
    }

    void add(const std::shared_ptr<StatCollectorItem>& item) {
        switch (phase) {
        case Phase::RaidSets:
            index.addRaidSet(static_cast<const SoftRAIDStatCollectorItem&>(*item));
            break;
        case Phase::Disks:
            index.addDisk(std::static_pointer_cast<DiskInfoStatCollectorItem>(item));
            break;
        case Phase::Activity:
            index.addActivity(static_cast<const DiskActivityStatCollectorItem&>(*item), int(next), platform);
            break;
        case Phase::Drives:
            index.addDrive(std::static_pointer_cast<SMARTStatCollectorItem>(item));
            break;
        case Phase::Volumes:
            addVolume(std::static_pointer_cast<DiskStatCollectorItem>(item));
            break;
        case Phase::Done:
            break;
        }
    }

    void addVolume(const std::shared_ptr<DiskStatCollectorItem>& volume) {
        if (!isShown(*volume))
            return;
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
            return;
        partition.hasActivity = collectors.activity != nullptr;
        matchActivity(partition, *volume, collectors.activity.get(), index, platform, disksByBSD);

        auto found = groupIndex.constFind(groupKey);
        if (found == groupIndex.cend()) {
            GroupBuilder builder;
            builder.group.groupKey = groupKey;
            builder.group.type = StructuredDisks::diskGroupTypeForType(volume->type);
            found = groupIndex.insert(groupKey, builders.size());
            builders.push_back(std::move(builder));
        }
        builders[*found].add(std::move(partition));
    }

    void endPhase() {
        if (phase == Phase::Activity)
            index.endActivity();
        if (phase == Phase::Volumes) {
            groups.reserve(builders.size());
            for (GroupBuilder& builder : builders) {
                builder.group.activityCollectors = builder.activityKeys.list;
                builder.group.smartCollectors = builder.drives.list;
                groups.push_back(std::move(builder.group));
            }
            builders.clear();
        }
        phase = Phase(int(phase) + 1);
        next = 0;
    }
};

DiskStructureBuilder::DiskStructureBuilder(DiskCollectors collectors, qint64 platform)
    : m_work(std::make_unique<Work>()) {
    m_work->collectors = std::move(collectors);
    m_work->platform = platform;
    // Without volumes there is nothing to structure.
    if (!m_work->collectors.disks)
        m_work->phase = Work::Phase::Done;
}

DiskStructureBuilder::~DiskStructureBuilder() = default;

bool DiskStructureBuilder::advance(const QDeadlineTimer& deadline) {
    // The clock is read after this many items.
    constexpr int kPieceItems = 32;
    Work& work = *m_work;
    int added = 0;
    while (work.phase != Work::Phase::Done) {
        const auto* items = work.phaseItems();
        if (!items || work.next >= items->size()) {
            work.endPhase();
            continue;
        }
        work.add((*items)[work.next]);
        ++work.next;
        if (++added % kPieceItems == 0 && deadline.hasExpired())
            return work.phase == Work::Phase::Done;
    }
    return true;
}

std::vector<DiskGroupEntry> DiskStructureBuilder::take() {
    return std::move(m_work->groups);
}
