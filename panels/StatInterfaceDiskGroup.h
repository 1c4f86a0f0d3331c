#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class StatInterfaceDisks;
class StatInterfaceDriveItem;
struct DiskPartitionEntry;

// The volume tiles of one group of the structured disk list: the volumes of one disk, RAID set, network...
class StatInterfaceDiskGroup {
public:
    StatInterfaceDiskGroup() = default;
    ~StatInterfaceDiskGroup();
    StatInterfaceDiskGroup(const StatInterfaceDiskGroup&) = delete;
    StatInterfaceDiskGroup& operator=(const StatInterfaceDiskGroup&) = delete;

    void cleanup();
    void sortItems();
    void resetItems();
    // Drops the tiles the last rebuild did not meet, their rows out of the panel; answers whether any went.
    bool removeOldItems();
    void updateActivity();
    void update();
    StatInterfaceDriveItem* partitionWithKey(const QString& key) const;
    // Finds or makes the partition's tile and brings its volume and names up to date, with the keys of the
    // RAID sets by their device; answers whether it made one.
    bool addPartition(const DiskPartitionEntry& partition, const QHash<QString, QStringList>& raidSets);

    // The panel; not owned.
    StatInterfaceDisks* parent = nullptr;
    // Shared with a details page that shows one of them.
    std::vector<std::shared_ptr<StatInterfaceDriveItem>> partitions;
    // The group's key in the structured disk list.
    QString bsd;
    bool exists = false;

private:
    // The tiles by volume key: a group can hold thousands.
    QHash<QString, StatInterfaceDriveItem*> m_byKey;
};
