/*
 * Shows network traffic on three levels: a tile with the total rates, a scrolling page of the
 * interfaces, and a history page for one of them. m_items owns a tile object per interface and
 * m_tilesByKey finds it by key; rebuildInterface keeps both in step with the collector, and on the
 * scrolling page only rows near sight hold views. New samples go through updateNetwork; a changed
 * set of interfaces goes through collectorChildrenChanged, which renews graph sources, tiles and
 * rows in that order. The collector's selection key tells which interface the history page shows.
 */
#include "panels/StatInterfaceNetwork.h"

#include "collectors/NetworkStatCollector.h"
#include "graphs/GraphSampleSource.h"
#include "graphs/HistoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/OrvixUtilities.h"
#include "kit/VNKTargetItem.h"
#include "kit/ValueFormat.h"
#include "panels/CapitalizedWords.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceNetworkItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"
#include "panels/VKViewController.h"
#include "platform/Translations.h"

#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRateKind = 2;
// Between the tiles of the page of all interfaces, and from one tile's top to the next one's.
constexpr int kRowSpacing = 5;
int rowPitch() {
    return StatInterfaceNetworkItem::height() + kRowSpacing;
}

// Not a number, infinite and negative rates count as 0, so that one such interface cannot spoil
// the sum in totals.
double rateOrZero(double rate) {
    return std::isfinite(rate) && rate > 0 ? rate : 0;
}

QString unescaped(const QString& text) {
    return OrvixUtilities::sharedUtilities().unescapedString(text);
}

std::vector<std::shared_ptr<GraphSampleSource>>
sourcesOf(const std::vector<std::shared_ptr<StatCollectorItem>>& items) {
    std::vector<std::shared_ptr<GraphSampleSource>> sources;
    for (const auto& item : items)
        sources.push_back(graphSource(item));
    return sources;
}

} // namespace

StatInterfaceNetwork::StatInterfaceNetwork(Server* server) : StatInterface(server) {
    loadInterface();
}

// Defaulted here, where the tile class is complete, as destroying the unique pointers in m_items
// requires.
StatInterfaceNetwork::~StatInterfaceNetwork() = default;

// Null when the server has no such collector or it is of another class, so callers test the
// result.
NetworkStatCollector* StatInterfaceNetwork::network() const {
    return dynamic_cast<NetworkStatCollector*>(server()->collectorForKey("network"));
}

StatInterfaceGraphItem* StatInterfaceNetwork::graphItem() const {
    return object<StatInterfaceGraphItem>("graph");
}

HistoryGraph* StatInterfaceNetwork::historyGraph() const {
    return graphIn(m_histroyGraphItem);
}

// The map holds plain pointers to tiles owned by m_items; an unknown key gives null.
StatInterfaceNetworkItem* StatInterfaceNetwork::itemWithKey(const QString& key) const {
    return m_tilesByKey.value(key);
}

// Chooses what the tile counts, for the live graph and for totals alike: the aggregate alone if
// there is one that is not temporary, otherwise the interfaces, each bsd name once.
std::vector<std::shared_ptr<StatCollectorItem>>
StatInterfaceNetwork::summaryItems(const StatCollector& collector) {
    // The aggregate is the sum of the interfaces: counting it beside them would count every byte twice.
    if (const auto aggregate = collector.findItem(collector.config().itemAttributeOverideKey);
        aggregate && !aggregate->temporary)
        return {aggregate};
    std::vector<std::shared_ptr<StatCollectorItem>> summary;
    QSet<QString> seen;
    for (const auto& item : collector.items()) {
        const auto* interface = dynamic_cast<const NetworkStatCollectorItem*>(item.get());
        if (!interface || item->temporary)
            continue;
        // The first item of a bsd name wins. Items without one cannot be matched and all count:
        // names en0, en0, empty and empty leave three items.
        if (!interface->bsd.isEmpty()) {
            if (seen.contains(interface->bsd))
                continue;
            seen.insert(interface->bsd);
        }
        summary.push_back(item);
    }
    return summary;
}

std::pair<double, double> StatInterfaceNetwork::totals(const StatCollector& collector) {
    const double newest = collector.idForInterval(0);
    double download = 0;
    double upload = 0;
    for (const auto& item : summaryItems(collector)) {
        // An interface the last reply left out would add figures of another moment.
        const StatSample sample = item->sampleAtIndex(0, 0);
        // Compares the id of the item's newest sample with that of the collector. If the newest id
        // is 120, an interface with 300 down and 50 up at 120 counts, while one whose last sample
        // is 119 is skipped whatever its rates, and the result is 300 and 50.
        if (sample.sampleID != newest)
            continue;
        download += rateOrZero(sample.value(0));
        upload += rateOrZero(sample.value(1));
    }
    return {download, upload};
}

void StatInterfaceNetwork::loadInterface() {
    hasItems = true;
    resizable = false;
    StatsSectionsBackground* tile = makeModuleTile(60);
    StatInterfaceTextItem* download = makeTextItem(kRateKind, translatedString("Download"));
    StatInterfaceTextItem* upload = makeTextItem(kRateKind, translatedString("Upload"));
    interfaceObjects().insert("download", download);
    interfaceObjects().insert("upload", upload);
    StatInterfaceGraphItem* graph = makeLegendGraphItem("NetworkGraph");
    interfaceObjects().insert("graph", graph);
    if (HistoryGraph* live = graph->graph())
        live->setStorageMode(0);
    addTileHeader(translatedString("NETWORK"));
    layoutGrid(QList<QWidget*>{upload, download}, tile,
               GridOptions{.hStart = 15, .hSpacing = 10, .bottom = 13});
    // Has to be known before rebuildInterface runs below, which chooses the tap action of the tile
    // by it.
    m_hasHistory = PlatformFamily::offersHistory(int(server()->platform), server()->historySupport());
    // An agent that reports no interface sends no news of them: the tile opens the empty page all the same.
    if (const NetworkStatCollector* collector = network()) {
        setSummaryCollectors(*collector);
        rebuildInterface(*collector);
    }
}

void StatInterfaceNetwork::setMode(int mode) {
    StatInterface::setMode(mode);
    showLiveGraphForMode(graphItem(), mode);
}

void StatInterfaceNetwork::setSummaryCollectors(const StatCollector& collector) {
    // The choice is made anew on each call, so an aggregate that appears later replaces the single
    // interfaces in the graph, and the graph stays in line with the totals.
    if (StatInterfaceGraphItem* graph = graphItem(); graph && graph->graph())
        graph->graph()->setCollectors(sourcesOf(summaryItems(collector)));
}

void StatInterfaceNetwork::collectorUpdatedForInterval(StatCollector* collector, int mode) {
    // Mode 0 updates the current figures. Any other mode touches only the history graph, and only
    // if the collector is a network one.
    if (mode == 0)
        updateWithStatCollector(collector);
    else if (dynamic_cast<NetworkStatCollector*>(collector))
        refreshHistory(historyGraph(), collector, mode);
}

void StatInterfaceNetwork::updateWithStatCollector(StatCollector* collector) {
    if (const auto* interfaces = dynamic_cast<const NetworkStatCollector*>(collector))
        updateNetwork(*interfaces);
}

void StatInterfaceNetwork::collectorChildrenChanged(StatCollector* collector) {
    const auto* interfaces = dynamic_cast<const NetworkStatCollector*>(collector);
    if (!interfaces)
        return;
    setSummaryCollectors(*interfaces);
    // Before the rows of the page, because those are counted and placed from m_items, which this
    // call brings up to date.
    rebuildInterface(*interfaces);
    rebuildIntermediateInterface(*interfaces);
}

void StatInterfaceNetwork::updateNetwork(const NetworkStatCollector& collector) {
    const double newest = collector.idForInterval(0);
    if (StatInterfaceGraphItem* graph = graphItem())
        showNewest(graph->graph(), newest);
    const auto [download, upload] = totals(collector);
    setValueText(object<StatInterfaceTextItem>("download"), formatRate(download));
    setValueText(object<StatInterfaceTextItem>("upload"), formatRate(upload));
    // Only tiles with views show anything: most have none while the page of all interfaces is not built.
    for (const auto& tile : m_items) {
        if (tile->view()) {
            const std::shared_ptr<StatCollectorItem> item = collector.findItem(tile->key);
            tile->updateWithItem(dynamic_cast<const NetworkStatCollectorItem*>(item.get()), newest);
        }
    }
    showSelectedInterface(collector);
}

void StatInterfaceNetwork::showSelectedInterface(const NetworkStatCollector& collector) {
    if (auto* graph = object<StatInterfaceGraphItem>("h-graph"))
        showNewest(graph->graph(), collector.idForInterval(0));
    // selectHistoryPage sets this key and closedHistoryPage empties it, so the labels are left
    // alone while the page is closed. If the selected interface has disappeared, they keep their
    // last figures.
    const QString key = collector.selectionKey();
    // Held as a shared pointer until the end of the method, since the plain pointer taken from it
    // below does not keep the item alive.
    const std::shared_ptr<StatCollectorItem> found = key.isEmpty() ? nullptr : collector.findItem(key);
    const auto* interface = dynamic_cast<const NetworkStatCollectorItem*>(found.get());
    if (!interface)
        return;
    if (auto* name = object<NSLabel>("h-name"))
        name->setText(unescaped(interface->name));
    if (auto* ip = object<NSLabel>("h-ip"))
        ip->setText(StatInterfaceNetworkItem::addressText(*interface));
    const StatSample newest = interface->sampleAtIndex(0, 0);
    setValueText(object<StatInterfaceTextItem>("h-download"), formatRate(newest.value(0)));
    setValueText(object<StatInterfaceTextItem>("h-upload"), formatRate(newest.value(1)));
}

void StatInterfaceNetwork::rebuildInterface(const NetworkStatCollector& collector) {
    // All tiles are marked as gone, those still reported are marked again, and the rest are erased
    // below. A tile that stays keeps its object, its views and its place in the list.
    for (const auto& tile : m_items)
        tile->exists = false;
    // The tap depends on whether there is a single interface, and which.
    qsizetype interfaces = 0;
    QString firstKey;
    for (const auto& item : collector.items()) {
        if (item->temporary)
            continue;
        if (interfaces++ == 0)
            firstKey = item->key;
        StatInterfaceNetworkItem* tile = itemWithKey(item->key);
        if (!tile) {
            // New tiles go to the end, so the rows follow the order in which interfaces first
            // appeared. The pointer put in the map stays valid when m_items grows, because only
            // the unique pointers move, not the tiles.
            tile = m_items.emplace_back(std::make_unique<StatInterfaceNetworkItem>(this, item->key)).get();
            m_tilesByKey.insert(item->key, tile);
        }
        // Done for known tiles as well, so that a tile follows the item the collector now holds
        // under its key.
        tile->setInterface(item);
        tile->exists = true;
    }
    std::erase_if(m_items, [this](const auto& tile) {
        if (tile->exists)
            return false;
        // The key is read and the map entry removed while the tile still exists; otherwise the map
        // would keep a pointer to a deleted tile.
        m_tilesByKey.remove(tile->key);
        return true;
    });

    VNKTargetItem tap;
    // None or several interfaces open the page of all of them, a single one goes straight to its
    // history. A single one without history leaves the action empty, and setting that replaces an
    // action from an earlier rebuild.
    if (interfaces != 1)
        tap = VNKTargetItem::itemWithTarget(this, &StatInterfaceNetwork::selectIntermediatePage);
    else if (m_hasHistory)
        tap = VNKTargetItem::itemWithTarget(this, &StatInterfaceNetwork::selectHistoryPage, firstKey);
    if (view())
        view()->setTapaction(tap);
}

void StatInterfaceNetwork::loadIntermediatePage() {
    makePage("int", capitalizedWords(translatedString("NETWORK")),
             VNKTargetItem::itemWithTarget(this, &StatInterfaceNetwork::closedIntermediatePage));
    setupScrollView("int-sv", "int-svc");
    // Scrolled or resized, the page shows other rows.
    const QScrollBar* scroller = object<StatInterfaceScrollView>("int-sv")->verticalScrollBar();
    connect(scroller, &QScrollBar::valueChanged, this, &StatInterfaceNetwork::showRowsInSight);
    connect(scroller, &QScrollBar::rangeChanged, this, &StatInterfaceNetwork::showRowsInSight);
}

void StatInterfaceNetwork::rebuildIntermediateInterface(const NetworkStatCollector& collector) {
    auto* container = object<QWidget>("int-svc");
    // Nothing to do until the page has been opened once; selectIntermediatePage calls this method
    // itself after building it.
    if (!interfaceObjects().contains("int-vc") || !container)
        return;
    // The tiles one under another, 5 apart; only those in sight get views.
    const int rows = int(m_items.size());
    // The last row has no spacing after it. With tiles 40 high the pitch is 45, so three rows need
    // 135 - 5 = 130, and no rows need 0.
    container->resize(container->width(), rows * rowPitch() - (rows > 0 ? kRowSpacing : 0));
    if (auto* scroll = object<StatInterfaceScrollView>("int-sv"))
        scroll->fitDocument();
    placeRows(collector);
}

void StatInterfaceNetwork::showRowsInSight() {
    if (const NetworkStatCollector* collector = network())
        placeRows(*collector);
}

void StatInterfaceNetwork::placeRows(const NetworkStatCollector& collector) {
    auto* scroll = object<StatInterfaceScrollView>("int-sv");
    auto* container = object<QWidget>("int-svc");
    if (!scroll || !container)
        return;
    const auto [top, bottom] = scroll->spanNearSight();
    for (size_t row = 0; row < m_items.size(); ++row) {
        StatInterfaceNetworkItem& tile = *m_items[row];
        const int y = int(row) * rowPitch();
        // Rows wholly outside the span give up their views; touching its edge counts as outside.
        // With a pitch of 45 and a span from 100 to 300, row 1 ends at 90 and is out, rows 2 to 6
        // are in, and row 7 starts at 315 and is out.
        if (y + rowPitch() <= top || y >= bottom) {
            if (tile.view())
                tile.unloadInterface();
            continue;
        }
        // Only a tile coming into sight is loaded. It gets its figures right away, because
        // updateNetwork passes over tiles without views and this one may have missed many samples.
        if (!tile.view()) {
            const std::shared_ptr<StatCollectorItem> item = collector.findItem(tile.key);
            tile.loadInterface(item);
            tile.updateWithItem(dynamic_cast<const NetworkStatCollectorItem*>(item.get()),
                                collector.idForInterval(0));
            // The action carries the key, not the item, and selectHistoryPage looks the interface
            // up again when the tap comes.
            tile.view()->setTapaction(
                VNKTargetItem::itemWithTarget(this, &StatInterfaceNetwork::selectHistoryPage, tile.key));
        }
        // Repeated for rows that already had a view, since a rebuild may have removed tiles above
        // them and so changed their y.
        layoutGrid(QList<QWidget*>{tile.view()}, container,
                   GridOptions{.columns = 1, .hStart = 0, .hSpacing = 0, .top = y});
    }
}

void StatInterfaceNetwork::selectIntermediatePage() {
    if (!interfaceObjects().contains("int-vc")) {
        loadIntermediatePage();
        // Changes reported before the page existed were not applied to it, so it is filled here
        // from the current tiles. Without a collector it opens empty.
        if (const NetworkStatCollector* collector = network())
            rebuildIntermediateInterface(*collector);
    }
    server()->showPage(object<VKViewController>("int-vc"));
}

void StatInterfaceNetwork::loadHistoryPage() {
    makeDetailsPage(capitalizedWords(translatedString("NETWORK")),
                    VNKTargetItem::itemWithTarget(this, &StatInterfaceNetwork::closedHistoryPage));
    StatInterfaceTextItem* download = makeTextItem(kRateKind, translatedString("Download"));
    StatInterfaceTextItem* upload = makeTextItem(kRateKind, translatedString("Upload"));
    NSLabel* name = makeSemiboldLabel({}, TextAlignment::Left);
    NSLabel* ip = makeLabel({}, TextAlignment::Left);
    StatInterfaceGraphItem* graph = makeGraphItem("NetworkGraph", largeGraphHeight(), true);
    if (HistoryGraph* live = graph->graph())
        live->setStorageMode(0);
    interfaceObjects().insert("h-download", download);
    interfaceObjects().insert("h-upload", upload);
    interfaceObjects().insert("h-name", name);
    interfaceObjects().insert("h-ip", ip);
    interfaceObjects().insert("h-graph", graph);

    auto* section = new StatsSectionsBackground;
    section->resize(320, largeGraphHeight() + 57);
    interfaceObjects().insert("h-section-1", section);
    pinHorizontally(graph, section, 10);
    pinVertically(graph, section, 10, 45);
    // Two lines, 23 and 8 from the bottom edge and so 15 apart: the name beside the upload rate,
    // the address beside the download rate.
    layoutGrid(QList<QWidget*>{name, upload}, section,
               GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 23});
    layoutGrid(QList<QWidget*>{ip, download}, section,
               GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 8});

    QList<QWidget*> sections{section};
    if (m_hasHistory) {
        // Made without sources, because one page serves all interfaces: selectHistoryPage gives
        // the graph the source of the interface that was tapped.
        m_histroyGraphItem = makeHistoryGraphContainer("NetworkGraph", 7, {});
        if (HistoryGraph* history = historyGraph())
            history->setLegend(true);
        sections.append(m_histroyGraphItem);
    }
    addViewsToScrollView(sections, "h-sv", m_histroyGraphItem != nullptr);
}

void StatInterfaceNetwork::selectHistoryPage(const QString& key) {
    // Rows of the page of all interfaces carry this action with or without history; without it a
    // tap does nothing.
    if (!m_hasHistory)
        return;
    if (!interfaceObjects().contains("h-vc"))
        loadHistoryPage();
    // The interface may have gone between placing the row and the tap. Nothing is selected or
    // shown then, though the page may have been built.
    if (!itemWithKey(key))
        return;
    NetworkStatCollector* collector = network();
    const std::shared_ptr<StatCollectorItem> item = collector ? collector->itemWithKey(key) : nullptr;
    const auto* interface = dynamic_cast<const NetworkStatCollectorItem*>(item.get());
    if (collector) {
        collector->needsUpdate = true;
        collector->selected = true;
        // Set before showSelectedInterface at the end, which finds the interface by this key.
        collector->setSelectionKey(key);
    }
    auto* page = object<VKViewController>("h-vc");
    if (interface) {
        item->selected = true;
        page->setTitle(unescaped(interface->name));
    }
    server()->showPage(page);
    if (item) {
        if (auto* graph = object<StatInterfaceGraphItem>("h-graph"); graph && graph->graph())
            graph->graph()->setCollectors({graphSource(item)});
    }
    if (HistoryGraph* history = historyGraph()) {
        // The source is replaced before the history is shown from its start; otherwise the graph
        // would begin with the interface viewed last.
        if (item)
            history->setCollectors({graphSource(item)});
        showHistoryFromStart(history);
    }
    // Fills the name, address and rates at once, so the page does not wait for the next sample.
    if (collector)
        showSelectedInterface(*collector);
}

void StatInterfaceNetwork::closedHistoryPage() {
    if (NetworkStatCollector* collector = network()) {
        collector->setSelectionKey({});
        collector->selected = false;
        // Clears the flag on all items and not just the selected one, so it needs no lookup by the
        // key emptied above.
        for (const auto& item : collector->items())
            item->selected = false;
    }
    clearCacheLater(historyGraph(), m_cacheClearDelay);
}

void StatInterfaceNetwork::cleanup() {
    if (StatInterfaceGraphItem* graph = graphItem(); graph && graph->graph())
        graph->graph()->setCollectors({});
    // Emptied before the tiles are destroyed, so that no lookup can return a pointer to a deleted
    // one.
    m_tilesByKey.clear();
    m_items.clear();
    m_histroyGraphItem = nullptr;
    StatInterface::cleanup();
}
