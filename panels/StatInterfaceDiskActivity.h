#pragma once

#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/StatInterface.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class DiskActivityStatCollector;
class DiskStructureBuilder;
class VolumesByDisk;
class StatInterfaceDiskActivityItem;

// The server's disk throughput: read and write rates and operations per second summed over its disks and,
// in the large display mode, a live graph of the rates. A tap opens the history of the one disk, or a page
// with a tile per disk (named with the volumes on it) whose taps open the history of theirs.
class StatInterfaceDiskActivity : public StatInterface {
    Q_OBJECT
public:
    explicit StatInterfaceDiskActivity(Server* server);
    ~StatInterfaceDiskActivity() override;

    // The volume collectors name the disks' tiles.
    QStringList observedCollectors() const override {
        return {"disks", "diskactivity", "softraid", "raid", "diskinfo"};
    }
    void setMode(int mode) override;

    void collectorUpdatedForInterval(StatCollector* collector, int mode) override;
    void collectorUpdatedSession(StatCollector* collector) override;
    void updateWithStatCollector(StatCollector* collector) override;
    void collectorChildrenChanged(StatCollector* collector) override;
    bool collectorsFinishedReply(const QDeadlineTimer& turn) override;
    void cleanup() override;

    void loadInterface();
    void loadIntermediatePage();
    void loadHistoryPage();
    void rebuildInterface(DiskActivityStatCollector* collector);
    void updateHistoryWithStatCollector(StatCollector* collector, int mode);
    void selectDetails();
    void selectHistory(const QString& key);
    void closedHistory();
    StatInterfaceDiskActivityItem* itemWithKey(const QString& key) const;
    // The page of all disks makes the views of the tiles in sight, and of those a screen above and below,
    // and drops the others' views: an agent may report thousands of disks.
    void showTilesInSight();

    const std::vector<std::unique_ptr<StatInterfaceDiskActivityItem>>& items() const { return m_items; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    // How long after the history page closes its graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    DiskActivityStatCollector* activity() const;
    bool offersHistory() const;
    void setSummaryCollectors(const DiskActivityStatCollector& collector);
    void updateActivity(const DiskActivityStatCollector& collector);
    // The tap and whether the panel is placed, by the number of disks.
    void showDisks(const DiskActivityStatCollector& collector);
    // The page's tiles follow the disks, named with the volumes on them.
    void rebuildTiles(const DiskActivityStatCollector& collector, VolumesByDisk volumes);
    void layoutTiles();

    std::vector<std::unique_ptr<StatInterfaceDiskActivityItem>> m_items;
    // The tiles by disk key: a reply may bring thousands.
    QHash<QString, StatInterfaceDiskActivityItem*> m_tilesByKey;
    // The blank that completes an odd last row of the page.
    QPointer<QWidget> m_rowFiller;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    std::chrono::milliseconds m_cacheClearDelay{1000};
    // A reply changed the disks or volumes while the page exists: its tiles follow once the reply is in
    // every collector, the structured disk list made a piece at a time.
    bool m_structureChanged = false;
    std::unique_ptr<DiskStructureBuilder> m_structure;
    // The volumes of the last structured disk list, that name the tiles as they get views.
    std::unique_ptr<VolumesByDisk> m_volumes;
};
