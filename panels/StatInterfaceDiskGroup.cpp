/*
 * Keeps a list of volume tiles in step with what is reported: resetItems marks them as gone,
 * addPartition finds or makes a tile and marks it present, removeOldItems drops the rest, and
 * sortItems restores the order. The partitions list holds the tiles and m_byKey points into it, so
 * both have to change together.
 */
#include "panels/StatInterfaceDiskGroup.h"

#include "collectors/DisksStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "panels/Server.h"
#include "panels/StatInterfaceDisks.h"
#include "panels/StatInterfaceDriveItem.h"
#include "panels/StructuredDisks.h"

#include <algorithm>

StatInterfaceDiskGroup::~StatInterfaceDiskGroup() = default;

void StatInterfaceDiskGroup::cleanup() {
    for (const auto& tile : partitions)
        tile->cleanup();
    partitions.clear();
    m_byKey.clear();
    bsd.clear();
}

void StatInterfaceDiskGroup::sortItems() {
    // A negative result from sort puts the left tile first. Tiles that compare equal keep their
    // present order.
    const auto before = [](const auto& left, const auto& right) { return left->sort(*right) < 0; };
    // Volumes mostly come in the order they were sorted into: a look costs less than a sort.
    if (!std::is_sorted(partitions.begin(), partitions.end(), before))
        std::stable_sort(partitions.begin(), partitions.end(), before);
}

void StatInterfaceDiskGroup::resetItems() {
    for (const auto& tile : partitions)
        tile->exists = false;
}

bool StatInterfaceDiskGroup::removeOldItems() {
    // Unlike a plain remove, this leaves the dropped tiles intact at the end, so their keys and
    // rows can still be read below. A, B, C with B gone becomes A, C, B, and the kept ones stay in
    // order.
    const auto gone = std::stable_partition(partitions.begin(), partitions.end(),
                                            [](const auto& tile) { return tile->exists; });
    const bool removed = gone != partitions.end();
    for (auto tile = gone; tile != partitions.end(); ++tile) {
        m_byKey.remove((*tile)->key);
        if (QWidget* row = (*tile)->view())
            row->setParent(nullptr);
    }
    partitions.erase(gone, partitions.end());
    return removed;
}

void StatInterfaceDiskGroup::updateActivity() {
    for (const auto& tile : partitions)
        tile->updateActivity();
}

void StatInterfaceDiskGroup::update() {
    for (const auto& tile : partitions)
        tile->update();
}

StatInterfaceDriveItem* StatInterfaceDiskGroup::partitionWithKey(const QString& key) const {
    return m_byKey.value(key);
}

// Returns true if a tile had to be made, false if a known one was refreshed.
bool StatInterfaceDiskGroup::addPartition(const DiskPartitionEntry& partition,
                                          const QHash<QString, QStringList>& raidSets) {
    StatInterfaceDriveItem* tile = partitionWithKey(partition.key);
    const bool made = !tile;
    if (made) {
        auto newTile = std::make_shared<StatInterfaceDriveItem>();
        newTile->parent = parent;
        newTile->takePartition(partition);
        newTile->key = partition.key;
        // Moving the shared pointer into the list doesn't move the tile, so this address stays
        // good.
        tile = newTile.get();
        m_byKey.insert(tile->key, tile);
        partitions.push_back(std::move(newTile));
    }
    tile->exists = true;
    tile->diskCollector = partition.collector;
    tile->updateStaticItems();
    // The health of the disks under the volume marks its row.
    tile->smartCollectors.clear();
    for (const auto& drive : partition.smartCollectors)
        tile->smartCollectors.append(drive->key);
    tile->raidCollectors = partition.bsd.isEmpty() ? QStringList() : raidSets.value(partition.bsd);
    // Comes after both lists are replaced, so the status isn't worked out with the previous
    // reply's keys.
    tile->updateStatus();
    return made;
}
