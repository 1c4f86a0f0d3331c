#pragma once

#include "graphs/HistoryGraphContainer.h"
#include "panels/StatInterface.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

class NetworkStatCollector;
class StatInterfaceGraphItem;
class StatInterfaceNetworkItem;

// The network panel: the server's summed download and upload rates and, in the large display mode, a live
// graph of both. A tap opens the history page of the one interface, or a page with a tile per interface
// whose taps open the history page of theirs.
class StatInterfaceNetwork : public StatInterface {
    Q_OBJECT
public:
    explicit StatInterfaceNetwork(Server* server);
    ~StatInterfaceNetwork() override;

    // The processes collector is only kept fetched.
    QStringList observedCollectors() const override { return {"network", "processes"}; }
    QString statType() const override { return "network"; }
    void setMode(int mode) override;

    HistoryGraph* historyGraph() const override;
    void collectorUpdatedForInterval(StatCollector* collector, int mode) override;
    void updateWithStatCollector(StatCollector* collector) override;
    void collectorChildrenChanged(StatCollector* collector) override;
    void cleanup() override;

    void loadIntermediatePage();
    void loadHistoryPage();
    void selectIntermediatePage();
    void closedIntermediatePage() {}
    void selectHistoryPage(const QString& key);
    void closedHistoryPage();
    void updateNetwork(const NetworkStatCollector& collector);
    void rebuildInterface(const NetworkStatCollector& collector);
    void rebuildIntermediateInterface(const NetworkStatCollector& collector);
    // The page of all interfaces makes the views of the tiles in sight, and of those a screen above and
    // below, and drops those of the others: an agent may report thousands of interfaces.
    void showRowsInSight();
    StatInterfaceNetworkItem* itemWithKey(const QString& key) const;

    // The interfaces whose rates the totals and the summary graph add up: the agent's own aggregate of all
    // interfaces when it sends one, else every interface once by its BSD name.
    static std::vector<std::shared_ptr<StatCollectorItem>> summaryItems(const StatCollector& collector);
    // Download and upload in bytes per second over the summary interfaces that the last live reply
    // brought; a rate that is negative or no number counts as 0.
    static std::pair<double, double> totals(const StatCollector& collector);

    bool hasHistory() const { return m_hasHistory; }
    const std::vector<std::unique_ptr<StatInterfaceNetworkItem>>& items() const { return m_items; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    StatInterfaceGraphItem* graphItem() const;
    // How long after the history page closes its graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    void loadInterface();
    NetworkStatCollector* network() const;
    void setSummaryCollectors(const StatCollector& collector);
    void showSelectedInterface(const NetworkStatCollector& collector);
    void placeRows(const NetworkStatCollector& collector);

    std::vector<std::unique_ptr<StatInterfaceNetworkItem>> m_items;
    // The tiles by interface key: a reply updates every tile, which must not walk the list for each.
    QHash<QString, StatInterfaceNetworkItem*> m_tilesByKey;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    bool m_hasHistory = false;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
