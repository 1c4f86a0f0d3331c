#pragma once

#include "graphs/HistoryGraphContainer.h"
#include "panels/StatInterface.h"

#include <QPointer>

#include <chrono>

class StatInterfaceGraphItem;

// The load averages: one row of the 1-, 5- and 15-minute averages and, in the large display mode, a live
// graph of them. Where the agent keeps history a tap opens the load history page.
class StatInterfaceLoad : public StatInterface {
    Q_OBJECT
public:
    explicit StatInterfaceLoad(Server* server);

    QStringList observedCollectors() const override { return {"load"}; }
    QString statType() const override { return "load"; }
    // 2 shows the live graph in a tile that takes a share of the column; 1 the row alone.
    void setMode(int mode) override;

    HistoryGraph* historyGraph() const override;
    void updateWithStatCollector(StatCollector* collector) override;
    void cleanup() override;

    void loadHistoryView();
    void selectDetails();
    void closedDetails();

    // Two decimals below 10, one below 100, none from 100 on.
    static QString formatLoad(double load);

    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    StatInterfaceGraphItem* graphItem() const;
    // How long after the page closes its history graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    void loadInterface();

    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
