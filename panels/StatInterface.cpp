#include "panels/StatInterface.h"

#include "collectors/StatCollector.h"
#include "graphs/HistoryGraph.h"
#include "kit/NSViewFlipped.h"
#include "panels/Server.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatsSectionsBackground.h"

#include <QTimer>

StatInterface::StatInterface(Server* server)
    : m_server(server)
    , m_protocol(server ? server->serverProtocolVersion : 0) {}

StatInterface::~StatInterface() {
    delete m_view;
}

void StatInterface::collectorUpdatedForInterval(StatCollector* collector, int mode) {
    (void)collector;
    (void)mode;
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
    if (m_view != view)
        delete m_view;
    m_view = view;
}

void StatInterface::setupScrollView(const QString& scrollKey, const QString& containerKey) {
    auto* scroll = object<StatInterfaceScrollView>(scrollKey);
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
    if (!graph || !collector || graph->storageMode() != mode)
        return;
    const double newest = collector->idForInterval(mode);
    if (graph->latestSampleID() != newest)
        showNewest(graph, newest);
    else if (collector->updatedForInterval(mode))
        graph->draw(); // samples under the newest one: the graph reads them again when it draws
}

void StatInterface::showHistoryFromStart(HistoryGraph* graph) {
    if (!graph)
        return;
    graph->closeToolTip();
    graph->clearCache();
    const auto& collectors = graph->collectors();
    showNewest(graph, collectors.empty() ? 0 : collectors.front()->idForInterval(graph->storageMode()));
}

void StatInterface::clearCacheLater(HistoryGraph* graph, std::chrono::milliseconds delay) {
    if (graph)
        QTimer::singleShot(delay, graph, [graph] { graph->clearCache(); });
}
