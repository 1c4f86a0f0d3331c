#pragma once

#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/StatInterface.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class DiskActivityStatCollector;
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

    const std::vector<std::unique_ptr<StatInterfaceDiskActivityItem>>& items() const { return m_items; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    // How long after the history page closes its graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    DiskActivityStatCollector* activity() const;
    bool offersHistory() const;
    void setSummaryCollectors(const DiskActivityStatCollector& collector);
    void updateActivity(const DiskActivityStatCollector& collector);
    void layoutTiles();

    std::vector<std::unique_ptr<StatInterfaceDiskActivityItem>> m_items;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
