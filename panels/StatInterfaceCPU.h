#pragma once

#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/StatInterface.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

class CPUStatCollector;
class GraphSampleSource;
class HistoryGraph;
class ProcessStatCollector;
class StatInterfaceTextItem;
class StatsSectionsBackground;

// The processor panel: a live graph of user, system and nice time with a row per figure. Its details page
// adds the thread and process counts, the twenty busiest processes and, where the agent keeps history, the
// history graph with its time ranges.
class StatInterfaceCPU : public StatInterface {
    Q_OBJECT
public:
    // Which rows stand where, by platform and nice.
    enum class Layout { Aix = 1, Family = 2, Single = 3, TwoLines = 4 };
    static Layout layoutFor(qint64 platform, bool hasNice);
    // The figures shown: user, system, nice, wait, entitlement, physical, each the mean of the two newest
    // live samples when they are consecutive.
    static std::array<double, 6> shownValues(const StatCollector& collector);

    explicit StatInterfaceCPU(Server* server);

    QStringList observedCollectors() const override { return {"cpu", "processes"}; }
    QString statType() const override { return "cpu"; }

    HistoryGraph* historyGraph() const override;
    void updateWithStatCollector(StatCollector* collector) override;
    void cleanup() override;

    void loadInterface();
    void loadHistoryView();
    void selectDetails();
    void closedDetails();
    void updateCPU(CPUStatCollector* collector);
    void updateProcesses(ProcessStatCollector* collector);

    bool hasNice() const { return m_hasNice; }
    const QList<StatInterfaceTextItem*>& processItems() const { return m_processItems; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    // How long after the page closes its history graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    // The tile (prefix "") or the page's first section (prefix "h-").
    void addLegendRows(const QString& prefix);
    void layoutRows(StatsSectionsBackground* section, QWidget* graph, const QString& prefix, bool details);
    QWidget* row(const QString& key);
    void configureLiveGraph(StatInterfaceGraphItem* row) const;

    bool m_hasNice = false;
    QList<StatInterfaceTextItem*> m_processItems;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
