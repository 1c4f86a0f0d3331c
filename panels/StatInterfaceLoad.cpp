/*
 * Builds a tile with three load figures and a live graph, fills both from the newest sample, and
 * opens a history page on demand. Widgets are kept by key in the shared object table, where
 * updates look them up again and skip those they do not find. The page is built at the first tap
 * and reused after that: opening it selects the "load" collector, closing it deselects the
 * collector and has the graph's cache cleared after a delay.
 */
#include "panels/StatInterfaceLoad.h"

#include "collectors/StatCollector.h"
#include "graphs/HistoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/VNKTargetItem.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceTextItem.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

namespace {

// The averages as numbers, a row of two decimals.
constexpr int kLoadValueKind = 1;

} // namespace

StatInterfaceLoad::StatInterfaceLoad(Server* server) : StatInterface(server) {
    loadInterface();
}

StatInterfaceGraphItem* StatInterfaceLoad::graphItem() const {
    return object<StatInterfaceGraphItem>("graph");
}

void StatInterfaceLoad::loadInterface() {
    hasItems = true;
    resizable = false;
    StatsSectionsBackground* tile = makeModuleTile(51);

    StatInterfaceGraphItem* graph = makeSmallGraphItem("LoadAverageGraph");
    if (HistoryGraph* live = graph->graph()) {
        live->setStorageMode(0);
        live->setCollectors(graphSources("load"));
    }
    interfaceObjects().insert("graph", graph);
    StatInterfaceTextItem* text = makeTextItem(kLoadValueKind, translatedString("Load Average"));
    interfaceObjects().insert("text", text);

    addTileHeader(translatedString("LOAD AVERAGE"));
    layoutGrid(QList<QWidget*>{text}, tile, GridOptions{.hStart = 15, .hSpacing = 10, .bottom = 13});
    tile->resize(tile->width(), 60);

    if (PlatformFamily::offersHistory(int(server()->platform), server()->historySupport()))
        tile->setTapaction(VNKTargetItem::itemWithTarget(this, &StatInterfaceLoad::selectDetails));
}

void StatInterfaceLoad::setMode(int mode) {
    StatInterface::setMode(mode);
    showLiveGraphForMode(graphItem(), mode);
}

QString StatInterfaceLoad::formatLoad(double load) {
    // The largest limit is tested first, so each later test sees only smaller loads: 150.4 gives
    // 150, 12.34 gives 12.3 and 0.5 gives 0.50.
    if (load >= 100)
        return cFormat("%.0f", load);
    if (load >= 10)
        return cFormat("%.1f", load);
    return cFormat("%.2f", load);
}

HistoryGraph* StatInterfaceLoad::historyGraph() const {
    return graphIn(m_histroyGraphItem);
}

void StatInterfaceLoad::updateWithStatCollector(StatCollector* collector) {
    if (!collector)
        return;
    const StatSample newest = collector->sampleAtIndex(0, 0);
    if (auto* text = object<StatInterfaceTextItem>("text")) {
        // Each figure picks its own precision, so one line can mix them: 0.5, 12.34 and 150.4 show
        // as "0.50, 12.3, 150".
        text->value()->setText(
            QStringLiteral("%1, %2, %3")
                .arg(formatLoad(newest.value(0)), formatLoad(newest.value(1)), formatLoad(newest.value(2))));
    }
    if (StatInterfaceGraphItem* graph = graphItem())
        showNewest(graph->graph(), collector->idForInterval(0));
}

void StatInterfaceLoad::loadHistoryView() {
    makeDetailsPage(translatedString("Load Average"),
                    VNKTargetItem::itemWithTarget(this, &StatInterfaceLoad::closedDetails));
    m_histroyGraphItem = makeHistoryGraphContainer("LoadAverageGraph", 7, graphSources("load"));
    addViewsToScrollView({m_histroyGraphItem}, "h-sv", true);
}

void StatInterfaceLoad::selectDetails() {
    selectCollector("load", true);
    if (!interfaceObjects().contains("h-vc"))
        loadHistoryView();
    // Has to come after the build: m_histroyGraphItem is null until loadHistoryView has run, and
    // historyGraph() reads it.
    showHistoryFromStart(historyGraph());
    server()->showPage(object<VKViewController>("h-vc"));
}

void StatInterfaceLoad::closedDetails() {
    // The page itself stays in the object table, so the next tap finds "h-vc" and does not build
    // it again.
    selectCollector("load", false);
    clearCacheLater(historyGraph(), m_cacheClearDelay);
}

void StatInterfaceLoad::cleanup() {
    // Detached before the base class cleans up, since graphItem() finds the graph through the
    // shared object table.
    if (StatInterfaceGraphItem* graph = graphItem(); graph && graph->graph())
        graph->graph()->setCollectors({});
    m_histroyGraphItem = nullptr;
    StatInterface::cleanup();
}
