#pragma once

#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/StatInterface.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

struct DiskGroupEntry;
class HistoryGraph;
class ProcessStatCollector;
class StatInterfaceDiskGroup;
class StatInterfaceDriveItem;
class StatInterfaceTextItem;

// The volumes of a server: a tile of up to eight rows (name and used-space bar) in two columns. A row opens
// its volume's details page (space, size categories, disk activity, and on Macs the processes that read and
// write the most); with more than eight volumes every row opens the disk list, one card per volume. The
// space and activity sections of a details page open history pages. The volumes are kept in disk groups
// rebuilt from the server's structured disk list after each reply that changed a disk-related collector's
// items; only the rows the tile shows are made.
class StatInterfaceDisks : public StatInterface {
    Q_OBJECT
public:
    // The rows the tile shows; with more volumes every row opens the disk list.
    static constexpr int kShownRows = 8;
    static constexpr int kProcessRows = 10;

    explicit StatInterfaceDisks(Server* server);
    ~StatInterfaceDisks() override;

    QStringList observedCollectors() const override;
    QString statType() const override { return "disks"; }

    void collectorChildrenChanged(StatCollector* collector) override;
    bool collectorsFinishedReply(const QDeadlineTimer& turn) override;
    void collectorUpdatedForInterval(StatCollector* collector, int mode) override;
    void updateWithStatCollector(StatCollector* collector) override;
    void cleanup() override;

    void loadInterface();
    void loadHistoryPage();
    void loadSpaceHistoryPage();
    void loadActivityHistoryPage();
    void loadIntermediatePage();
    void rebuildInterface();

    // The tile of the volume of that key.
    StatInterfaceDriveItem* partitionItemWithKey(const QString& key) const;
    // Every volume tile, the boot volume first, then by name.
    std::vector<StatInterfaceDriveItem*> sortedPartitions() const;

    void updateProcesses(ProcessStatCollector* collector);
    void updateHistoryWithStatCollector(StatCollector* collector, int mode);

    // The disk list makes the cards of the volumes in sight, and of those a screen above and below, and
    // drops the others' cards: a server may have thousands of volumes.
    void showCardsInSight();

    // Tap and back actions.
    void selectDiskList();
    void selectDetails(const QString& key);
    void selectSpaceHistory(const QString& key);
    void selectActivityHistory(const QString& key);
    void closedDetails();
    void closedSpaceHistory();
    void closedActivityHistory();

    const std::vector<std::unique_ptr<StatInterfaceDiskGroup>>& items() const { return m_items; }
    const QList<StatInterfaceTextItem*>& processItemsRead() const { return m_processItemsRead; }
    const QList<StatInterfaceTextItem*>& processItemsWrite() const { return m_processItemsWrite; }
    HistoryGraphContainer* histroyGraphItemSpace() const { return m_histroyGraphItemSpace; }
    HistoryGraphContainer* histroyGraphItemActivity() const { return m_histroyGraphItemActivity; }
    // How long after a history page closes its graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    bool offersHistory() const;
    // Goes on with the rebuild under way for the turn, a piece at least; answers whether it is done.
    bool continueRebuild(const QDeadlineTimer& turn);
    // One piece of it; answers whether the rebuild is done.
    bool rebuildPiece(const QDeadlineTimer& turn);
    // Up to `count` of the entry's volumes into their group; at the last, the group's tiles are sorted.
    void applyVolumes(const DiskGroupEntry& entry, size_t count);
    // Drops the tiles the rebuild did not meet; a group it did not meet, or that has none left, lets go of
    // its rows.
    void pruneGroup(StatInterfaceDiskGroup& group);
    void layoutRows();
    // The first tiles of sortedPartitions(), without sorting them all.
    std::vector<StatInterfaceDriveItem*> firstPartitions(size_t count) const;
    std::vector<std::shared_ptr<StatInterfaceDriveItem>> firstTiles(size_t count) const;
    // The disk list follows the volumes: every volume in sorted order has its place.
    void placeDiskList();
    QList<StatInterfaceTextItem*> makeProcessRows(QWidget* column);
    HistoryGraphContainer* makeHistoryPage(const QString& prefix, const QString& title,
                                           const QString& graphClass, void (StatInterfaceDisks::*closed)());
    // The tile of a volume whose history page opens, the page built on first use; none where the server
    // keeps no history.
    StatInterfaceDriveItem* historyTile(const QString& pageKey, void (StatInterfaceDisks::*load)(),
                                        const QString& key);

    std::vector<std::unique_ptr<StatInterfaceDiskGroup>> m_items;
    QList<StatInterfaceTextItem*> m_processItemsRead;
    QList<StatInterfaceTextItem*> m_processItemsWrite;
    QPointer<HistoryGraphContainer> m_histroyGraphItemSpace;
    QPointer<HistoryGraphContainer> m_histroyGraphItemActivity;
    // The empty views that complete the last row of the tile.
    QList<QPointer<QWidget>> m_rowFillers;
    // The volume of the details page stays with its page when it leaves its group.
    std::shared_ptr<StatInterfaceDriveItem> m_detailsTile;
    // The volumes of the disk list's places; one that goes leaves its place empty until the list is placed
    // again.
    std::vector<std::weak_ptr<StatInterfaceDriveItem>> m_listed;
    std::chrono::milliseconds m_cacheClearDelay{1000};
    // A reply changed the items of a collector the volumes are made from: the volumes are rebuilt once,
    // when the reply has been filed into every collector, a piece at a time: the structure, then its volumes.
    bool m_structureChanged = false;
    struct Rebuild;
    std::unique_ptr<Rebuild> m_rebuild;
};
