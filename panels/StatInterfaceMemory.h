#pragma once

#include "graphs/HistoryGraphContainer.h"
#include "panels/LayoutGrid.h"
#include "panels/StatInterface.h"

#include <QList>
#include <QPointer>

#include <chrono>

class MemoryStatCollector;
class ProcessStatCollector;
class StatInterfaceTextItem;

// The memory panel: bars of the used memory (and, on recent desktop agents, the memory pressure) on the
// tile; a details page whose content follows the agent's platform, protocol and system version: a live
// graph with its legends, the kinds of memory the platform reports, swap, page ins and outs, the twenty
// processes that use most memory and, where there is history, the history graph with its time ranges.
class StatInterfaceMemory : public StatInterface {
    Q_OBJECT
public:
    // The memory model the agent reports, chosen once when the tile is built: 1 the traditional one, 2 and
    // 3 the pressure models of desktop agents (3 with a file cache named "Cache").
    static int layoutVersionFor(qint64 platform, qint64 protocol, const QString& osVersion);

    explicit StatInterfaceMemory(Server* server);

    QStringList observedCollectors() const override { return {"memory", "processes"}; }
    QString statType() const override { return "memory"; }

    HistoryGraph* historyGraph() const override;
    void updateWithStatCollector(StatCollector* collector) override;
    void cleanup() override;

    void loadHistoryView();
    void selectDetails();
    void closedDetails();
    void updateMemory(const MemoryStatCollector& collector);
    void updateProcesses(ProcessStatCollector& collector);

    int layoutVersion() const { return m_layoutVersion; }
    bool showsPressure() const { return m_showsPressure; }
    const QList<StatInterfaceTextItem*>& processItems() const { return m_processItems; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    // How long after the page closes its history graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    void loadInterface();
    // The first part of the page, by platform: Windows, the Unix family, pressure and traditional.
    void addWindowsSections(QList<QWidget*>& sections);
    void addUnixSections(QList<QWidget*>& sections);
    void addPressureSections(QList<QWidget*>& sections);
    void addTraditionalSections(QList<QWidget*>& sections);
    void addBarSection(QList<QWidget*>& sections, const QString& prefix, const QString& label);
    StatsSectionsBackground* addGraphSection(QList<QWidget*>& sections, int height, int graphBottom);
    bool offersProcesses() const;

    QWidget* makeLegendRow(const QString& key, const QString& image, const QString& label, int kind = 0);
    QWidget* makeTextRow(const QString& key, const QString& label, int kind = 0);
    // The rows of the keys side by side; an empty key holds an empty place.
    void grid(QWidget* section, const QStringList& keys, GridOptions options);
    void setValue(const QString& key, const QString& text);
    void setBar(const QString& key, double fraction);

    int m_layoutVersion = 1;
    bool m_showsPressure = false;
    QList<StatInterfaceTextItem*> m_processItems;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
