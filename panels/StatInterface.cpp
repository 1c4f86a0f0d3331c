#include "panels/StatInterface.h"

#include "kit/NSViewFlipped.h"
#include "panels/Server.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatsSectionsBackground.h"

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

void StatInterface::addViewsToScrollView(const QList<QWidget*>& views, const QString& scrollKey, bool history) {
    if (auto* scroll = object<StatInterfaceScrollView>(scrollKey))
        scroll->setSections(views, history);
}
