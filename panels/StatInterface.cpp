/*
 * Gives the stat panels their shared machinery: the tile, the details pages, the process rows and
 * the handling of history graphs. Updates come in through collectorUpdatedForInterval, which hands
 * live data to the subclass and the other modes to the history graph. Pages and their scroll views
 * are kept in m_interfaceObjects under string keys and looked up there by later steps, so makePage
 * has to run before a document or sections are added. Opening and closing a page changes flags and
 * selection keys on the server's collectors, which live outside the panel.
 */
#include "panels/StatInterface.h"

#include "collectors/ProcessStatCollector.h"
#include "collectors/StatCollector.h"
#include "graphs/GraphSampleSource.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/NSViewFlipped.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/Server.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"
#include "panels/VKViewController.h"

#include <QTimer>

#include <algorithm>

// A null server is accepted here and gives protocol 0.
StatInterface::StatInterface(Server* server)
    : m_server(server)
    , m_protocol(server ? server->serverProtocolVersion : 0) {}

// m_view is a QPointer: when cleanup or a parent widget has destroyed the tile first, it is
// already null and the delete does nothing.
StatInterface::~StatInterface() {
    delete m_view;
}

void StatInterface::collectorUpdatedForInterval(StatCollector* collector, int mode) {
    if (mode == 0)
        updateWithStatCollector(collector);
    else
        refreshHistory(historyGraph(), collector, mode);
}

void StatInterface::collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item) {
    (void)collector;
    (void)item;
}

void StatInterface::cleanup() {
    m_interfaceObjects.clear();
    delete m_view;
}

void StatInterface::setView(StatsSectionsBackground* view) {
    // Setting the current tile again must not destroy it; a different one, or null, replaces it
    // and the old one is deleted.
    if (m_view != view)
        delete m_view;
    m_view = view;
}

StatsSectionsBackground* StatInterface::makeModuleTile(int height) {
    auto* tile = new StatsSectionsBackground;
    tile->resize(320, height);
    tile->setModule(true);
    setView(tile);
    return tile;
}

void StatInterface::addTileHeader(const QString& label) {
    auto* header = new StatInterfaceHeaderView;
    header->resize(320, 29);
    header->setLabel(label);
    setHeader(header);
    layoutGrid(QList<QWidget*>{header}, m_view, GridOptions{.hStart = 0, .hSpacing = 0, .top = 6});
}

void StatInterface::showLiveGraphForMode(StatInterfaceGraphItem* graph, int mode) {
    if (!graph || !m_view)
        return;
    if (mode == 2) {
        // Set before the early return, so that the flag is right even when the graph is already in
        // place.
        resizable = true;
        // A graph with a parent is already pinned; going on would reset a tile height that may
        // have changed since.
        if (graph->parentWidget())
            return;
        m_view->setGeometry(0, 0, 320, 200);
        pinHorizontally(graph, m_view, 15);
        // In a tile 200 high this leaves the graph 200 - 34 - 33 = 133.
        pinVertically(graph, m_view, 34, 33);
    } else if (mode == 1) {
        resizable = false;
        // Only detaches the graph; it is not deleted, so a later change to mode 2 can pin it
        // again.
        graph->setParent(nullptr);
        m_view->setGeometry(0, 0, 320, 64);
    }
}

void StatInterface::selectCollector(const QString& type, bool selected) {
    if (StatCollector* collector = m_server->collectorForKey(type)) {
        collector->selected = selected;
        if (selected)
            collector->needsUpdate = true;
    }
}

void StatInterface::selectProcesses(const QString& key, bool selected) {
    StatCollector* processes = m_server->collectorForKey("processes");
    if (!processes)
        return;
    if (!selected) {
        // Takes out just this key: other keys in the selection stay, and needsUpdate is left as it
        // is.
        processes->removeSelectionKeyItem(key);
        return;
    }
    processes->addSelectionKeyItem(key);
    processes->needsUpdate = true;
}

VKViewController* StatInterface::makePage(const QString& prefix, const QString& title,
                                          const VNKTargetItem& backAction) {
    auto* page = new VKViewController;
    page->setTitle(title);
    m_interfaceObjects.insert(prefix + "-vc", page);
    auto* scroll = new StatInterfaceScrollView;
    m_interfaceObjects.insert(prefix + "-sv", scroll);
    page->setView(scroll);
    page->setBackAction(backAction);
    return page;
}

void StatInterface::makeDetailsPage(const QString& title, const VNKTargetItem& backAction) {
    makePage("h", title, backAction);
    // Finds the scroll view under "h-sv", where makePage has just stored it.
    setupScrollView("h-sv", "h-svc");
}

std::vector<std::shared_ptr<GraphSampleSource>>
StatInterface::graphSources(const QString& collectorType) const {
    if (std::shared_ptr<StatCollector> collector = m_server->sharedCollectorForKey(collectorType))
        return {graphSource(collector)};
    return {};
}

StatsSectionsBackground* StatInterface::makeProcessSection(int valueKind,
                                                           QList<StatInterfaceTextItem*>& rows) {
    constexpr int kProcessRows = 20;
    auto* section = new StatsSectionsBackground;
    section->resize(320, 170);
    QList<QWidget*> items;
    for (int index = 0; index < kProcessRows; ++index) {
        StatInterfaceTextItem* item = makeTextItem(valueKind, "");
        rows.append(item);
        items.append(item);
    }
    layoutGrid(items, section, GridOptions{.columns = 2, .vStart = 10, .hStart = 10, .hSpacing = 10});
    return section;
}

namespace {

template <class Show>
void fillRows(const QList<StatInterfaceTextItem*>& rows, const ProcessStatCollector& collector,
              int (ProcessStatCollectorItem::*order)(const ProcessStatCollectorItem&) const, Show show) {
    // Pointers are sorted, so the collector's own order stays untouched; items of another type are
    // skipped.
    std::vector<const ProcessStatCollectorItem*> processes;
    for (const auto& item : collector.items()) {
        if (const auto* process = dynamic_cast<const ProcessStatCollectorItem*>(item.get()))
            processes.push_back(process);
    }
    // A negative result puts the left process first. The stable sort keeps equal processes in the
    // collector's order, so ties do not shuffle the rows.
    std::stable_sort(processes.begin(), processes.end(),
                     [order](const auto* left, const auto* right) { return (left->*order)(*right) < 0; });
    // With 20 rows and 12 processes, 12 rows are written; with 300 processes, the first 20 in the
    // order.
    const auto count = std::min<qsizetype>(rows.size(), static_cast<qsizetype>(processes.size()));
    for (qsizetype index = 0; index < count; ++index) {
        rows[index]->label()->setText(processes[size_t(index)]->name);
        show(*rows[index]->value(), *processes[size_t(index)]);
    }
}

} // namespace

void StatInterface::fillProcessRows(const QList<StatInterfaceTextItem*>& rows,
                                    ProcessStatCollector& collector, ProcessOrder order,
                                    QString (*valueText)(const ProcessStatCollectorItem&)) {
    fillRows(rows, collector, order, [valueText](NSLabel& value, const ProcessStatCollectorItem& process) {
        value.setText(valueText(process));
    });
}

void StatInterface::fillProcessRows(const QList<StatInterfaceTextItem*>& rows,
                                    ProcessStatCollector& collector, ProcessOrder order,
                                    AttributedString (*valueText)(const ProcessStatCollectorItem&)) {
    fillRows(rows, collector, order, [valueText](NSLabel& value, const ProcessStatCollectorItem& process) {
        value.setAttributedText(valueText(process));
    });
}

HistoryGraph* StatInterface::graphIn(const HistoryGraphContainer* container) {
    // Either the container or the graph item in it may be null; both cases give nullptr.
    return container && container->graph() ? container->graph()->graph() : nullptr;
}

void StatInterface::setupScrollView(const QString& scrollKey, const QString& containerKey) {
    auto* scroll = object<StatInterfaceScrollView>(scrollKey);
    // Without the scroll view nothing is made or stored, so no container is created that nothing
    // would hold.
    if (!scroll)
        return;
    auto* container = new NSViewFlipped;
    container->setGeometry(0, 0, 320, 480);
    scroll->setWidget(container);
    m_interfaceObjects.insert(containerKey, container);
}

void StatInterface::setupScrollViewWithGrid(const QString& scrollKey, const QString& gridKey) {
    auto* scroll = object<StatInterfaceScrollView>(scrollKey);
    if (!scroll)
        return;
    auto* grid = new StatInterfaceGridView;
    grid->setGeometry(0, 0, 1000, 480);
    scroll->setWidget(grid);
    scroll->fitDocument();
    m_interfaceObjects.insert(gridKey, grid);
}

void StatInterface::addViewsToScrollView(const QList<QWidget*>& views, const QString& scrollKey,
                                         bool history) {
    if (auto* scroll = object<StatInterfaceScrollView>(scrollKey))
        scroll->setSections(views, history);
}

void StatInterface::showNewest(HistoryGraph* graph, double identifier) {
    if (!graph)
        return;
    graph->setLatestSampleID(identifier);
    graph->draw();
}

void StatInterface::refreshHistory(HistoryGraph* graph, StatCollector* collector, int mode) {
    // A graph showing mode 3 ignores a reply for mode 2, and a page not yet built has no graph to
    // refresh.
    if (!graph || !collector || graph->storageMode() != mode)
        return;
    const double newest = collector->idForInterval(mode);
    // A newest identifier going from 41 to 42 moves the graph on; 42 again redraws it only if
    // updatedForInterval reports samples for the mode.
    if (graph->latestSampleID() != newest)
        showNewest(graph, newest);
    else if (collector->updatedForInterval(mode))
        graph->draw(); // samples under the newest one: the graph reads them again when it draws
}

void StatInterface::showHistoryFromStart(HistoryGraph* graph) {
    if (!graph)
        return;
    graph->closeToolTip();
    // Emptied before showNewest asks for a drawing, so that nothing cached from the last opening
    // is used. A graph without collectors then starts at identifier 0.
    graph->clearCache();
    const auto& collectors = graph->collectors();
    showNewest(graph, collectors.empty() ? 0 : collectors.front()->idForInterval(graph->storageMode()));
}

void StatInterface::showItemHistoryFromStart(HistoryGraph* graph,
                                             std::vector<std::shared_ptr<GraphSampleSource>> items) {
    if (!graph)
        return;
    graph->closeToolTip();
    // The items go in first, because the identifier below comes from the first of them. They are
    // moved from here, so they are read back through graph->collectors().
    graph->setCollectors(std::move(items));
    graph->clearCache();
    const auto& shown = graph->collectors();
    const qint64 mode = graph->storageMode();
    showNewest(graph, !shown.empty() && shown.front()->valuesLoaded(mode)
                          ? shown.front()->newestHeldIdentifier(mode)
                          : 0);
}

void StatInterface::clearCacheLater(HistoryGraph* graph, std::chrono::milliseconds delay) {
    // The graph is the timer's context object: Qt drops the call if the graph is destroyed first,
    // so the captured pointer is not used after that.
    if (graph)
        QTimer::singleShot(delay, graph, [graph] { graph->clearCache(); });
}

void StatInterface::closeItemHistory(const QString& collectorType, HistoryGraph* graph,
                                     std::chrono::milliseconds delay) {
    if (StatCollector* collector = m_server->collectorForKey(collectorType)) {
        collector->selected = false;
        collector->setSelectionKey(QString());
        for (const auto& item : collector->items())
            item->selected = false;
    }
    // Runs even when the server has no such collector, since the graph's drawing has to go either
    // way.
    clearCacheLater(graph, delay);
}
