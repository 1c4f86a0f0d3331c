/*
 * Adds up the newest sample of the disks for the figures on the panel's tile, and makes two pages
 * on first use: a list with a tile per disk, and the history of the disk that was tapped. When
 * disks or volumes change, the tap is set at once, but the list waits: collectorChildrenChanged
 * raises m_structureChanged, collectorsFinishedReply then works through a DiskStructureBuilder in
 * turns and passes the volumes to rebuildTiles. Tiles stay for the listed disks, while
 * showTilesInSight makes and drops their views. Widgets and pages are found by string keys in
 * interfaceObjects(), where the presence of a page's key means it has been built.
 */
#include "panels/StatInterfaceDiskActivity.h"

#include "collectors/DiskActivityStatCollector.h"
#include "graphs/GraphSampleSource.h"
#include "kit/ValueFormat.h"
#include "panels/CapitalizedWords.h"
#include "panels/DiskStructureBuilder.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceDiskActivityItem.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/VKViewController.h"
#include "panels/VolumesByDisk.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Kinds given to makeTextItem: the first for rows filled by formatRate, the second for operations
// shown as whole numbers.
constexpr int kRateKind = 2;
constexpr int kCountKind = 7;

QString title() {
    return capitalizedWords(translatedString("DISK ACTIVITY"));
}

} // namespace

StatInterfaceDiskActivity::StatInterfaceDiskActivity(Server* server) : StatInterface(server) {
    loadInterface();
}

StatInterfaceDiskActivity::~StatInterfaceDiskActivity() = default;

// Looked up on each call rather than kept. The cast gives null when there is no such collector, so
// callers check before use.
DiskActivityStatCollector* StatInterfaceDiskActivity::activity() const {
    return dynamic_cast<DiskActivityStatCollector*>(server()->collectorForKey("diskactivity"));
}

// Decides both whether the history page gets a graph and whether a tap on a disk opens anything:
// selectHistory returns at once where this is false.
bool StatInterfaceDiskActivity::offersHistory() const {
    return PlatformFamily::offersHistory(int(server()->platform), server()->historySupport());
}

// An unknown key gives null, which rebuildTiles takes as the sign to make a tile and selectHistory
// as the sign to use the general title.
StatInterfaceDiskActivityItem* StatInterfaceDiskActivity::itemWithKey(const QString& key) const {
    return m_tilesByKey.value(key);
}

// Tile

void StatInterfaceDiskActivity::loadInterface() {
    resizable = false;
    StatsSectionsBackground* tile = makeModuleTile(75);
    addTileHeader(translatedString("DISK ACTIVITY"));
    StatInterfaceTextItem* read = makeTextItem(kRateKind, translatedString("Read"));
    StatInterfaceTextItem* write = makeTextItem(kRateKind, translatedString("Write"));
    StatInterfaceTextItem* readOperations = makeTextItem(kCountKind, translatedString("Read/s"));
    StatInterfaceTextItem* writeOperations = makeTextItem(kCountKind, translatedString("Write/s"));
    interfaceObjects().insert("read", read);
    interfaceObjects().insert("write", write);
    interfaceObjects().insert("readiops", readOperations);
    interfaceObjects().insert("writeiops", writeOperations);
    StatInterfaceGraphItem* graph = makeLegendGraphItem("DiskActivityGraph");
    interfaceObjects().insert("graph", graph);
    if (HistoryGraph* live = graph->graph())
        live->setStorageMode(0);
    // The two rows are placed from the bottom edge, the rates at 28 and the operations at 13, so
    // they keep their place there when setMode makes the tile taller.
    layoutGrid(QList<QWidget*>{read, write}, tile, GridOptions{.hStart = 15, .hSpacing = 10, .bottom = 28});
    layoutGrid(QList<QWidget*>{readOperations, writeOperations}, tile,
               GridOptions{.hStart = 15, .hSpacing = 10, .bottom = 13});
    // The disks may all have come before the panel: the tile shows them without waiting for a change.
    if (DiskActivityStatCollector* collector = activity()) {
        setSummaryCollectors(*collector);
        rebuildInterface(collector);
    }
}

// Mode 2 puts the graph into the tile and mode 1 takes it out; another mode goes no further than
// the base class.
void StatInterfaceDiskActivity::setMode(int mode) {
    StatInterface::setMode(mode);
    auto* graph = object<StatInterfaceGraphItem>("graph");
    if (!graph || !view())
        return;
    if (mode == 2) {
        resizable = true;
        // A parent means the graph is already in place, so setting mode 2 again doesn't pin it a
        // second time.
        if (graph->parentWidget())
            return;
        view()->setGeometry(0, 0, view()->width(), 250);
        pinHorizontally(graph, view(), 15);
        // Of the 250 in height, 34 stay free above for the header and 48 below for the two rows of
        // figures, which leaves 168 for the graph.
        pinVertically(graph, view(), 34, 48);
    } else if (mode == 1) {
        resizable = false;
        // Without a parent the graph leaves the tile but stays in interfaceObjects(), so a later
        // mode 2 can place the same one again.
        graph->setParent(nullptr);
        view()->setGeometry(0, 0, 320, 79);
    }
}

// Replaces the graph's whole list of sources, one per disk. It has to run again whenever disks
// come or go, or the graph would keep drawing the former set.
void StatInterfaceDiskActivity::setSummaryCollectors(const DiskActivityStatCollector& collector) {
    auto* graph = object<StatInterfaceGraphItem>("graph");
    if (!graph || !graph->graph())
        return;
    std::vector<std::shared_ptr<GraphSampleSource>> sources;
    for (const auto& item : collector.items())
        sources.push_back(graphSource(item));
    graph->graph()->setCollectors(std::move(sources));
}

// Updates

void StatInterfaceDiskActivity::collectorUpdatedForInterval(StatCollector* collector, int mode) {
    // Mode 0 is the live interval and feeds the figures; other modes concern the history graph
    // alone.
    if (mode == 0)
        updateWithStatCollector(collector);
    else
        updateHistoryWithStatCollector(collector, mode);
}

void StatInterfaceDiskActivity::updateWithStatCollector(StatCollector* collector) {
    // The panel also observes the volume collectors. Their updates fail this cast and leave the
    // figures as they are.
    if (const auto* disks = dynamic_cast<const DiskActivityStatCollector*>(collector))
        updateActivity(*disks);
}

void StatInterfaceDiskActivity::updateActivity(const DiskActivityStatCollector& collector) {
    // The collector's newest id decides which disks count. With a newest id of 120, a disk at 120
    // reading 4 and another still at 118 reading 9 give a total of 4, not 13.
    const double newest = collector.idForInterval(0);
    if (auto* graph = object<StatInterfaceGraphItem>("graph"))
        showNewest(graph->graph(), newest);
    // Slots follow the sample's values: read rate, write rate, read operations, write operations.
    std::array<double, 4> totals{};
    for (const auto& item : collector.items()) {
        // A disk the last reply left out holds figures of another moment.
        const StatSample sample = item->sampleAtIndex(0, 0);
        if (sample.sampleID != newest)
            continue;
        for (size_t slot = 0; slot < totals.size(); ++slot) {
            const double value = sample.value(int(slot));
            // One NaN or infinity would spoil the sum for the whole server, so such a value counts
            // as 0.
            totals[slot] += std::isfinite(value) ? value : 0;
        }
    }
    setValueText(object<StatInterfaceTextItem>("read"), formatRate(totals[0]));
    setValueText(object<StatInterfaceTextItem>("write"), formatRate(totals[1]));
    setValueText(object<StatInterfaceTextItem>("readiops"), cFormat("%.0f", totals[2]));
    setValueText(object<StatInterfaceTextItem>("writeiops"), cFormat("%.0f", totals[3]));
    // Only tiles with views show anything: most have none on a page of thousands of disks.
    for (const auto& tile : m_items) {
        if (!tile->view())
            continue;
        const std::shared_ptr<StatCollectorItem> item = collector.findItem(tile->key);
        // A disk the collector no longer has arrives here as null, which the tile ignores, keeping
        // its last figures.
        tile->updateWithCollector(dynamic_cast<const DiskActivityStatCollectorItem*>(item.get()));
    }
}

void StatInterfaceDiskActivity::updateHistoryWithStatCollector(StatCollector* collector, int mode) {
    if (dynamic_cast<DiskActivityStatCollector*>(collector))
        refreshHistory(graphIn(m_histroyGraphItem), collector, mode);
}

void StatInterfaceDiskActivity::collectorUpdatedSession(StatCollector* collector) {
    (void)collector;
    // The graph gets back the sources it already has: the chosen disk stays, and its history is
    // shown from the start.
    if (HistoryGraph* graph = graphIn(m_histroyGraphItem))
        showItemHistoryFromStart(graph, graph->collectors());
}

void StatInterfaceDiskActivity::collectorChildrenChanged(StatCollector* collector) {
    if (auto* disks = dynamic_cast<DiskActivityStatCollector*>(collector))
        setSummaryCollectors(*disks);
    // Asks for the disk collector afresh, because the one that changed may be a volume collector.
    if (DiskActivityStatCollector* disks = activity())
        showDisks(*disks);
    // The page follows once the reply is in every collector: the volumes name the tiles.
    if (interfaceObjects().contains("int-vc")) {
        m_structureChanged = true;
        // A build in progress started from the lists before this change, so it is dropped and the
        // next finished reply starts a new one.
        m_structure.reset();
    }
}

// Returns true when nothing is left to do and false while the builder has pieces left. The builder
// stays in m_structure between calls, so the next call goes on where this one ran out of time.
bool StatInterfaceDiskActivity::collectorsFinishedReply(const QDeadlineTimer& turn) {
    // Clearing the flag while reading it makes one builder per change; later calls find it false
    // and carry on with the builder they have.
    if (std::exchange(m_structureChanged, false))
        m_structure = std::make_unique<DiskStructureBuilder>(server()->diskCollectors(), server()->platform);
    if (!m_structure)
        return true;
    if (!m_structure->advance(turn))
        return false;
    VolumesByDisk volumes(m_structure->take());
    m_structure.reset();
    if (DiskActivityStatCollector* collector = activity())
        rebuildTiles(*collector, std::move(volumes));
    return true;
}

void StatInterfaceDiskActivity::rebuildInterface(DiskActivityStatCollector* collector) {
    if (!collector)
        return;
    showDisks(*collector);
    // Here the structured list is made in one go instead of in turns, as a page that is being
    // opened needs its tiles now.
    if (interfaceObjects().contains("int-vc"))
        rebuildTiles(*collector, VolumesByDisk(server()->structuredDisks()));
}

void StatInterfaceDiskActivity::showDisks(const DiskActivityStatCollector& collector) {
    const auto& disks = collector.items();
    if (view()) {
        // A single disk needs no list, so the tap leads straight to its history. Its key is stored
        // in the target, which is why this runs again when the disks change. With no disks or
        // several, the tap opens the list.
        view()->setTapaction(
            disks.size() == 1
                ? VNKTargetItem::itemWithTarget(this, &StatInterfaceDiskActivity::selectHistory,
                                                QVariant(disks.front()->key))
                : VNKTargetItem::itemWithTarget(this, &StatInterfaceDiskActivity::selectDetails));
    }
    hasItems = !disks.empty();
}

// Marks all tiles as gone, marks those whose disk is still reported, then erases the rest. With
// tiles A and B and a reply of B and C, B keeps its tile and view, C is added at the end and A is
// erased.
void StatInterfaceDiskActivity::rebuildTiles(const DiskActivityStatCollector& collector,
                                             VolumesByDisk volumes) {
    // Set before the tiles are visited, because updateName below reads it, as does
    // showTilesInSight when it makes a view later.
    m_volumes = std::make_unique<VolumesByDisk>(std::move(volumes));
    const auto& disks = collector.items();
    for (const auto& tile : m_items)
        tile->exists = false;
    for (const auto& item : disks) {
        const auto* disk = dynamic_cast<const DiskActivityStatCollectorItem*>(item.get());
        if (!disk)
            continue;
        StatInterfaceDiskActivityItem* tile = itemWithKey(disk->key);
        if (!tile) {
            // The tile lives on the heap, so the plain pointer kept in m_tilesByKey stays valid
            // when m_items grows or moves its elements.
            tile = m_items.emplace_back(std::make_unique<StatInterfaceDiskActivityItem>(disk->key)).get();
            m_tilesByKey.insert(tile->key, tile);
        }
        // A tile without a view is named when it gets one.
        if (tile->view())
            tile->updateName(*m_volumes, *disk);
        tile->exists = true;
    }
    std::erase_if(m_items, [this](const auto& tile) {
        if (tile->exists)
            return false;
        // The map entry goes while the tile still exists; left behind, it would point to a deleted
        // tile.
        m_tilesByKey.remove(tile->key);
        return true;
    });
    layoutTiles();
}

void StatInterfaceDiskActivity::layoutTiles() {
    QWidget* container = object<QWidget>("int-svc");
    if (!container)
        return;
    // Two tiles to a row.
    const int rows = int(m_items.size() + 1) / 2;
    // The container gets the height of all rows, with or without views, so that scrolling reaches
    // them. Five tiles make (5 + 1) / 2 = 3 rows, 603 high. This comes before showTilesInSight,
    // which asks the scroll view for its span.
    container->resize(container->width(), rows * StatInterfaceDiskActivityItem::height());
    if (auto* scroll = object<StatInterfaceScrollView>("int-sv"))
        scroll->fitDocument();
    showTilesInSight();
}

// Runs on each scroll or range change and after a layout. Without the page or the collector it
// does nothing.
void StatInterfaceDiskActivity::showTilesInSight() {
    auto* scroll = object<StatInterfaceScrollView>("int-sv");
    QWidget* container = object<QWidget>("int-svc");
    DiskActivityStatCollector* collector = activity();
    if (!scroll || !container || !collector)
        return;
    const auto [top, bottom] = scroll->spanNearSight();
    const int pitch = StatInterfaceDiskActivityItem::height();
    // The blank that completes an odd last row is made with the row.
    delete m_rowFiller;
    for (size_t first = 0; first < m_items.size(); first += 2) {
        const int y = int(first / 2) * pitch;
        // A row counts when any part of it overlaps the span. With rows 201 high and a span from
        // 300 to 900, row 1 (201 to 402) and row 4 (804 to 1005) are in, row 0 and row 5 are out.
        const bool inSight = y + pitch > top && y < bottom;
        QList<QWidget*> views;
        for (size_t index = first; index < std::min(first + 2, m_items.size()); ++index) {
            StatInterfaceDiskActivityItem& tile = *m_items[index];
            if (!inSight) {
                tile.unloadInterface();
                continue;
            }
            if (!tile.view()) {
                const auto disk =
                    std::dynamic_pointer_cast<DiskActivityStatCollectorItem>(collector->findItem(tile.key));
                // The name comes before loadInterface, which copies it into the new header.
                if (disk && m_volumes)
                    tile.updateName(*m_volumes, *disk);
                tile.loadInterface(disk);
                // The target belongs to the view, so each newly made view needs it again.
                tile.view()->setTapaction(VNKTargetItem::itemWithTarget(
                    this, &StatInterfaceDiskActivity::selectHistory, QVariant(tile.key)));
            }
            views.append(tile.view());
        }
        if (views.isEmpty())
            continue;
        // layoutGrid may add a blank to the list to complete the row. A list longer than the
        // number of tiles shows that it did, and the blank is its last entry.
        const qsizetype tiles = views.size();
        layoutGrid(
            views, container,
            GridOptions{.columns = 2, .vStart = y, .vSpacing = 5, .hStart = 5, .hEnd = 5, .hSpacing = 0});
        if (views.size() > tiles)
            m_rowFiller = views.last();
    }
}

// Pages

void StatInterfaceDiskActivity::loadIntermediatePage() {
    auto* scroll = new StatInterfaceScrollView;
    interfaceObjects().insert("int-sv", scroll);
    auto* page = new VKViewController;
    page->setTitle(title());
    page->setView(scroll);
    interfaceObjects().insert("int-vc", page);
    setupScrollView("int-sv", "int-svc");
    // Scrolled or resized, the page shows other rows.
    const QScrollBar* scroller = scroll->verticalScrollBar();
    connect(scroller, &QScrollBar::valueChanged, this, &StatInterfaceDiskActivity::showTilesInSight);
    connect(scroller, &QScrollBar::rangeChanged, this, &StatInterfaceDiskActivity::showTilesInSight);
    // Comes last: rebuildInterface makes tiles only once "int-vc" is registered, and layoutTiles
    // needs the container named to setupScrollView.
    rebuildInterface(activity());
}

void StatInterfaceDiskActivity::selectDetails() {
    if (!interfaceObjects().contains("int-vc"))
        loadIntermediatePage();
    server()->showPage(object<VKViewController>("int-vc"));
}

// Built once and for no disk in particular: selectHistory sets the title and the graph's sources
// at each tap, so the same page serves whichever disk is chosen.
void StatInterfaceDiskActivity::loadHistoryPage() {
    makeDetailsPage(title(), VNKTargetItem::itemWithTarget(this, &StatInterfaceDiskActivity::closedHistory));
    QList<QWidget*> sections;
    if (offersHistory()) {
        m_histroyGraphItem = makeHistoryGraphContainer("DiskActivityGraph", 7, {});
        sections.append(m_histroyGraphItem);
    }
    addViewsToScrollView(sections, "h-sv", !sections.isEmpty());
}

void StatInterfaceDiskActivity::selectHistory(const QString& key) {
    if (!offersHistory())
        return;
    if (!interfaceObjects().contains("h-vc"))
        loadHistoryPage();
    auto* page = object<VKViewController>("h-vc");
    const StatInterfaceDiskActivityItem* tile = itemWithKey(key);
    // There is no tile when the single disk was tapped before the list was ever built, and a tile
    // that never had a view may have no name yet. Both cases fall back to the general title.
    const QString header = tile ? tile->name() : QString();
    page->setTitle(header.isEmpty() ? title() : header);
    server()->showPage(page);
    DiskActivityStatCollector* collector = activity();
    const std::shared_ptr<StatCollectorItem> disk = collector ? collector->itemWithKey(key) : nullptr;
    if (collector) {
        collector->needsUpdate = true;
        collector->selected = true;
        collector->setSelectionKey(key);
    }
    if (disk)
        disk->selected = true;
    // If the collector doesn't know the key, the graph starts again with the sources it holds.
    if (HistoryGraph* graph = graphIn(m_histroyGraphItem))
        showItemHistoryFromStart(graph, disk ? std::vector{graphSource(disk)} : graph->collectors());
}

void StatInterfaceDiskActivity::closedHistory() {
    closeItemHistory("diskactivity", graphIn(m_histroyGraphItem), m_cacheClearDelay);
}

// The graph lets go of its sources while it can still be found by key, before the base class
// cleans up. Dropping the pending flag and builder means a later finished reply has nothing to
// build.
void StatInterfaceDiskActivity::cleanup() {
    if (auto* graph = object<StatInterfaceGraphItem>("graph"); graph && graph->graph())
        graph->graph()->setCollectors({});
    m_histroyGraphItem = nullptr;
    m_structureChanged = false;
    m_structure.reset();
    m_volumes.reset();
    for (const auto& tile : m_items)
        tile->cleanup();
    // The map holds plain pointers into m_items, so it is emptied before the tiles are destroyed.
    m_tilesByKey.clear();
    m_items.clear();
    StatInterface::cleanup();
}
