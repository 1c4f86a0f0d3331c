#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DiskActivityStatCollector;
class DiskInfoStatCollector;
class DiskStatCollectorItem;
class DisksStatCollector;
class SMARTStatCollector;
class SMARTStatCollectorItem;
class SoftRAIDStatCollector;

// One volume as the disk panels show it, with what is known of the disks under it. Texts that the agent
// did not give are null.
struct DiskPartitionEntry {
    QString name;
    QString label;
    QString bsd;
    std::shared_ptr<DiskStatCollectorItem> collector;
    bool mounted = false;
    QString key;
    // The physical disks, or the members of the software RAID set, that carry the volume.
    QStringList physicalDiskKeys;
    // The disk's serial number; the volume's key for a volume spread over several disks.
    QString groupIdentifier;
    // The name of the one disk that carries the volume.
    QString physicalDiskName;
    // The server reports disk activity at all.
    bool hasActivity = false;
    // The keys of the disk-activity items of the volume, each once.
    QStringList activityCollectors;
    std::vector<std::shared_ptr<SMARTStatCollectorItem>> smartCollectors;
};

// Volumes that live together: on one physical disk or RAID set, on the network, on removable media...
struct DiskGroupEntry {
    QString groupKey;
    int type = 0;
    std::vector<DiskPartitionEntry> partitions;
    // Those of all the group's volumes, each once, in the order first met.
    QStringList activityCollectors;
    std::vector<std::shared_ptr<SMARTStatCollectorItem>> smartCollectors;
    // From the last volume that had one.
    QString physicalDiskName;
    QString groupIdentifier;
};

// The collectors the structure is made from; any may be missing.
struct DiskCollectors {
    std::shared_ptr<const DisksStatCollector> disks;
    std::shared_ptr<const DiskInfoStatCollector> diskInfo;
    std::shared_ptr<const SoftRAIDStatCollector> softRaid;
    std::shared_ptr<const DiskActivityStatCollector> activity;
    std::shared_ptr<const SMARTStatCollector> smart;
};

// Joins a server's volumes, physical disks, software RAID sets, disk activity and drive health into groups
// of volumes, in the order in which the groups' volumes first come. On platform 7 volumes group by the disk
// (or set, network, removable medium) they live on; elsewhere every volume is a group of its own.
namespace StructuredDisks {

std::vector<DiskGroupEntry> structuredDisks(const DiskCollectors& collectors, qint64 platform);
// The group kind of a volume kind.
int diskGroupTypeForType(qint64 type);

} // namespace StructuredDisks
