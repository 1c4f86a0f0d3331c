/*
 * Shows a server's sensors as a small tile of chosen readings, a page of all of them and a history
 * page of one. News of changed sensors rebuilds the tile, then the page if it has been made, then
 * the values. Tiles are matched to sensors by key and look the sensor up anew at each update. The
 * page has a tile object per sensor but gives views only to those near sight. The hidden and
 * selected flags on the collector's items follow what is open, so a change of tiles or pages has
 * to refresh them.
 */
#include "panels/StatInterfaceSensors.h"

#include "collectors/SensorsStatCollector.h"
#include "connection/ServerManagerCore.h"
#include "graphs/GraphSampleSource.h"
#include "graphs/SensorGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/OrvixUtilities.h"
#include "kit/VNKTargetItem.h"
#include "panels/CapitalizedWords.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceSensorsItem.h"
#include "panels/StatsSectionsBackground.h"
#include "panels/VKViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"

#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace {

const QString kTemperatureChanged = QStringLiteral("Settings-TemperatureChanged");
// The platform whose sensors carry hardware keys, of which a known few are shown by default.
constexpr qint64 kDefaultSensorsPlatform = 7;
const QColor kPageColor = QColor::fromRgbF(0.16f, 0.16f, 0.16f);

using Tiles = std::vector<std::unique_ptr<StatInterfaceSensorsItem>>;

// A plain walk, enough for the few readings of the panel's tile; the page's many tiles are found
// through m_detailsByKey.
StatInterfaceSensorsItem* tileWithKey(const Tiles& tiles, const QString& key) {
    const auto found =
        std::find_if(tiles.begin(), tiles.end(), [&](const auto& tile) { return tile->key == key; });
    return found == tiles.end() ? nullptr : found->get();
}

// Null for an unknown key, for a temporary item and for an item that is no sensor, so callers have
// one case to check.
std::shared_ptr<SensorStatCollectorItem> sensorWithKey(const StatCollector& collector, const QString& key) {
    const std::shared_ptr<StatCollectorItem> item = collector.findItem(key);
    return item && !item->temporary ? std::dynamic_pointer_cast<SensorStatCollectorItem>(item) : nullptr;
}

QString unescaped(const QString& text) {
    return OrvixUtilities::sharedUtilities().unescapedString(text);
}

} // namespace

StatInterfaceSensors::StatInterfaceSensors(Server* server) : StatInterface(server) {
    loadInterface();
    NotificationCenter::defaultCenter().addObserver(this, kTemperatureChanged, [this] { settingsChanged(); });
}

StatInterfaceSensors::~StatInterfaceSensors() = default;

const QStringList& StatInterfaceSensors::defaultSensors() {
    // The order here has no effect: rebuildInterface only tests membership, and the readings are
    // picked in the collector's order.
    static const QStringList keys{"TC0H", "TC0p", "TC0D", "TCXC", "TC0P", "TCAH", "TCBH", "TCAD", "TCBD",
                                  "TA0p", "TA1p", "TA2p", "TA0P", "Ta0P", "TG0d", "TC0C", "TC1C", "TC2C",
                                  "TC3C", "TC4C", "TCGC", "F0Ac", "F1Ac", "F2Ac", "F3Ac", "F4Ac"};
    return keys;
}

// Writes each character as its decimal code, the last character first. "TC0H" has the codes 84,
// 67, 48 and 72 and becomes "72486784"; the digits within a code keep their order.
QString StatInterfaceSensors::codeForm(const QString& key) {
    QString form;
    for (const QChar character : key)
        form.prepend(QString::number(character.unicode()));
    return form;
}

SensorsStatCollector* StatInterfaceSensors::sensors() const {
    return dynamic_cast<SensorsStatCollector*>(server()->collectorForKey("sensors"));
}

qint64 StatInterfaceSensors::temperatureType() const {
    // 0 also stands in when the server has no manager to read the settings from.
    return server()->manager() ? server()->manager()->userDefaults().integerForKey("Temperature Type") : 0;
}

bool StatInterfaceSensors::offersHistory() const {
    return PlatformFamily::offersHistory(int(server()->platform), server()->historySupport());
}

HistoryGraph* StatInterfaceSensors::historyGraph() const {
    return graphIn(m_histroyGraphItem);
}

StatInterfaceSensorsItem* StatInterfaceSensors::itemWithKey(const QString& key) const {
    return tileWithKey(m_items, key);
}

StatInterfaceSensorsItem* StatInterfaceSensors::detailsItemWithKey(const QString& key) const {
    return m_detailsByKey.value(key);
}

void StatInterfaceSensors::loadInterface() {
    resizable = false;
    makeModuleTile(0);
    addTileHeader(translatedString("SENSORS"));
    // The sensors the collector holds already; news of later changes rebuilds the tile.
    if (SensorsStatCollector* collector = sensors())
        rebuildInterface(*collector);
}

void StatInterfaceSensors::settingsChanged() {
    // The tiles are given the unit afresh on each update, so a plain update is enough. Without a
    // collector the call returns at once.
    updateWithStatCollector(sensors());
    if (HistoryGraph* graph = historyGraph())
        graph->update();
}

void StatInterfaceSensors::collectorChildrenChanged(StatCollector* collector) {
    auto* sensorCollector = dynamic_cast<SensorsStatCollector*>(collector);
    if (!sensorCollector)
        return;
    // The order matters: rebuildInterface sorts the collector, the page then adds tiles for new
    // sensors in that order, and the update at the end fills in the values of both sets.
    rebuildInterface(*sensorCollector);
    rebuildIntermediateInterface(*sensorCollector);
    updateWithStatCollector(sensorCollector);
}

void StatInterfaceSensors::updateWithStatCollector(StatCollector* collector) {
    if (!dynamic_cast<SensorsStatCollector*>(collector))
        return;
    const qint64 unit = temperatureType();
    for (const Tiles* tiles : {&m_items, &m_detailsItems}) {
        for (const auto& tile : *tiles) {
            // Page tiles out of sight have no view; they get their values from loadPageTile when
            // they come near. A sensor that is gone is passed as null.
            if (tile->view())
                tile->updateWithItem(sensorWithKey(*collector, tile->key).get(), unit);
        }
    }
}

// Picks the readings of the panel's tile: the first kTileSensors accepted sensors in the
// collector's present order. Tiles of sensors picked before are kept, new ones are added at the
// end, and the rest are dropped.
void StatInterfaceSensors::rebuildInterface(SensorsStatCollector& collector) {
    QStringList candidates;
    if (server()->platform == kDefaultSensorsPlatform) {
        // On this platform only the known keys qualify. On the others every key the collector
        // holds is a candidate, so there all sensors are accepted.
        candidates = defaultSensors();
    } else {
        for (const auto& item : collector.items())
            candidates.append(item->key);
    }
    QSet<QString> accepted(candidates.begin(), candidates.end());
    // A sensor may report its key plainly or in code form, and either is accepted.
    for (const QString& key : candidates)
        accepted.insert(codeForm(key));
    const auto& all = collector.items();
    const bool allDefault =
        std::all_of(all.begin(), all.end(), [&](const auto& item) { return accepted.contains(item->key); });
    // The tile can stand for all sensors only if they are few enough and all accepted; then a tap
    // goes straight to a reading's history. Otherwise it opens the page of all. Three sensors with
    // one outside the default list already need the page.
    const bool useDetails = all.size() > size_t(kTileSensors) || !allDefault;

    const qint64 unit = temperatureType();
    QSet<QString> picked;
    for (const auto& item : all) {
        // The set counts distinct keys, so a key met twice takes up one place.
        if (picked.size() == kTileSensors)
            break;
        if (item->temporary || !accepted.contains(item->key))
            continue;
        const auto sensor = std::dynamic_pointer_cast<SensorStatCollectorItem>(item);
        if (!sensor)
            continue;
        StatInterfaceSensorsItem* tile = itemWithKey(sensor->key);
        if (!tile)
            tile =
                m_items.emplace_back(std::make_unique<StatInterfaceSensorsItem>(sensor, false, unit)).get();
        // Set on kept tiles too, because the choice between page and history can change as sensors
        // come and go.
        tile->view()->setTapaction(
            useDetails
                ? VNKTargetItem::itemWithTarget(this, &StatInterfaceSensors::selectDetails)
                : VNKTargetItem::itemWithTarget(this, &StatInterfaceSensors::selectHistory, sensor->key));
        picked.insert(sensor->key);
    }
    // The six are picked afresh each time: a tile of an earlier pick, whose sensor the walk did not reach
    // in today's order, goes too.
    std::erase_if(m_items, [&](const auto& tile) { return !picked.contains(tile->key); });
    hasItems = !m_items.empty();
    // Sorted only after the walk above, which has used the order the collector had on entry.
    collector.sort();
    // The picks have changed, so the hidden flags have to be worked out again.
    updateVisibleSensors(collector);
    layoutTile();
    server()->rebuildInterface();
}

// Has to run after each change of m_items, as the grid is laid out from the views the tiles have
// now.
void StatInterfaceSensors::layoutTile() {
    StatsSectionsBackground* tile = view();
    if (!tile)
        return;
    QList<QWidget*> views;
    for (const auto& item : m_items)
        views.append(item->view());
    delete m_padding;
    // An empty view completes the last row of two: five readings make six cells in three rows.
    if (views.size() % 2 != 0) {
        m_padding = makeContainerView();
        views.append(m_padding);
    }
    const int height = layoutGrid(std::as_const(views), tile,
                                  GridOptions{.columns = 2, .vStart = 34, .hStart = 15, .hSpacing = 10});
    tile->resize(tile->width(), height + 15);
    tile->update();
}

// With the page of all sensors open nothing is hidden; otherwise everything is, except what the
// panel's tile shows. Run it after any change of m_items or m_detailsSelected, the two things it
// reads.
void StatInterfaceSensors::updateVisibleSensors(const SensorsStatCollector& collector) {
    for (const auto& item : collector.items())
        item->hidden = !m_detailsSelected;
    // Comes second, since the loop above overwrites the flag of every item.
    for (const auto& tile : m_items) {
        if (const std::shared_ptr<StatCollectorItem> item = collector.findItem(tile->key))
            item->hidden = false;
    }
}

void StatInterfaceSensors::loadIntermediatePage() {
    makePage("int", capitalizedWords(translatedString("SENSORS")),
             VNKTargetItem::itemWithTarget(this, &StatInterfaceSensors::closedDetails));
    setupScrollViewWithGrid("int-sv", "int-svc");
    if (auto* grid = object<StatInterfaceGridView>("int-svc"))
        grid->setColumns(0);
    // The page tiles draw no background of their own: the page has the tiles' colour.
    auto* scroll = object<StatInterfaceScrollView>("int-sv");
    QPalette colours = scroll->palette();
    colours.setColor(QPalette::Window, kPageColor);
    scroll->setPalette(colours);
    scroll->viewport()->setPalette(colours);
    // Scrolled or resized, the page shows other tiles.
    const QScrollBar* scroller = scroll->verticalScrollBar();
    connect(scroller, &QScrollBar::valueChanged, this, &StatInterfaceSensors::showTilesInSight);
    // The range changes when the document or the visible area changes size, which can happen
    // without the scroll position moving.
    connect(scroller, &QScrollBar::rangeChanged, this, &StatInterfaceSensors::showTilesInSight);
    connect(object<StatInterfaceGridView>("int-svc"), &StatInterfaceGridView::placesMoved, this,
            &StatInterfaceSensors::showTilesInSight);
}

// Brings the page's list of tiles in line with the collector. Before the page is made it does
// nothing, and selectDetails calls it once the page exists. Tiles that stay keep their places, and
// new ones go to the end.
void StatInterfaceSensors::rebuildIntermediateInterface(const SensorsStatCollector& collector) {
    auto* grid = object<StatInterfaceGridView>("int-svc");
    if (!interfaceObjects().contains("int-vc") || !grid)
        return;
    for (const auto& item : collector.items()) {
        const std::shared_ptr<SensorStatCollectorItem> sensor = sensorWithKey(collector, item->key);
        if (!sensor || m_detailsByKey.contains(sensor->key))
            continue;
        // No unit is known here; showTilesInSight hands the current one to loadPageTile when it
        // makes the view.
        StatInterfaceSensorsItem* tile =
            m_detailsItems.emplace_back(std::make_unique<StatInterfaceSensorsItem>(sensor, true, 0)).get();
        m_detailsByKey.insert(tile->key, tile);
    }
    // Tiles whose sensor the agent no longer reports go.
    std::erase_if(m_detailsItems, [&](const auto& tile) {
        if (collector.findItem(tile->key))
            return false;
        // The map holds plain pointers to tiles that the list owns, so the entry must go before
        // the tile is destroyed.
        m_detailsByKey.remove(tile->key);
        return true;
    });
    // The grid learns the number of places, not the views, so the page can have its full height
    // while few views exist. Layout and document size come next, because showTilesInSight works
    // from the resulting places and scroll span.
    grid->setPlaces(int(m_detailsItems.size()), StatInterfaceSensorsItem::pageTileSize());
    grid->layoutItems();
    if (auto* scroll = object<StatInterfaceScrollView>("int-sv"))
        scroll->fitDocument();
    showTilesInSight();
}

// A tile's index in m_detailsItems is its place in the grid. placesNear gives a half-open range:
// with 10 and 30, tiles 10 to 29 have views and the others are unloaded. It is run after
// scrolling, resizing and rebuilding, and a repeated run changes nothing.
void StatInterfaceSensors::showTilesInSight() {
    auto* scroll = object<StatInterfaceScrollView>("int-sv");
    auto* grid = object<StatInterfaceGridView>("int-svc");
    const SensorsStatCollector* collector = sensors();
    if (!scroll || !grid || !collector)
        return;
    const auto [first, end] = grid->placesNear(scroll->spanNearSight());
    const qint64 unit = temperatureType();
    for (int place = 0; place < int(m_detailsItems.size()); ++place) {
        StatInterfaceSensorsItem& tile = *m_detailsItems[size_t(place)];
        if (place < first || place >= end) {
            tile.unloadPageTile();
            continue;
        }
        if (!tile.view()) {
            const std::shared_ptr<SensorStatCollectorItem> sensor = sensorWithKey(*collector, tile.key);
            // The tile stays without a view, and a later run tries again.
            if (!sensor)
                continue;
            tile.loadPageTile(*sensor, unit);
            tile.view()->setTapaction(
                VNKTargetItem::itemWithTarget(this, &StatInterfaceSensors::selectHistory, tile.key));
        }
        // When an earlier tile is removed, those after it move up a place: tile 4 becomes tile 3,
        // and its existing view has to be set at the new place. Views already in the right place
        // are left alone.
        if (grid->placeView(place) != tile.view())
            grid->setPlaceView(place, tile.view());
    }
}

void StatInterfaceSensors::selectDetails() {
    SensorsStatCollector* collector = sensors();
    // The page is made on the first tap and kept. Later taps need no rebuild, since
    // collectorChildrenChanged keeps its tiles up to date even while it is closed.
    if (!interfaceObjects().contains("int-vc")) {
        loadIntermediatePage();
        if (collector)
            rebuildIntermediateInterface(*collector);
    }
    // Set before updateVisibleSensors, which reads it to unhide all sensors.
    m_detailsSelected = true;
    if (collector) {
        updateVisibleSensors(*collector);
        collector->needsUpdate = true;
    }
    server()->showPage(object<VKViewController>("int-vc"));
}

void StatInterfaceSensors::closedDetails() {
    // With the flag cleared, the refresh hides again all sensors but those of the panel's tile.
    m_detailsSelected = false;
    if (SensorsStatCollector* collector = sensors())
        updateVisibleSensors(*collector);
}

void StatInterfaceSensors::loadHistoryPage() {
    makeDetailsPage({}, VNKTargetItem::itemWithTarget(this, &StatInterfaceSensors::closedHistory));
    if (!offersHistory())
        return;
    m_histroyGraphItem = makeHistoryGraphContainer("SensorGraph", 7, {});
    // The graph gets the same settings that temperatureType reads the unit from.
    if (auto* graph = qobject_cast<SensorGraph*>(historyGraph()); graph && server()->manager())
        graph->setUserDefaults(&server()->manager()->userDefaults());
    addViewsToScrollView({m_histroyGraphItem}, "h-sv", true);
}

// Opens the history of one sensor, from the panel's tile or from the page of all. It does nothing
// where the server offers no history or where neither place has a tile for the key.
void StatInterfaceSensors::selectHistory(const QString& key) {
    if (!offersHistory())
        return;
    if (!interfaceObjects().contains("h-vc"))
        loadHistoryPage();
    if (!itemWithKey(key) && !detailsItemWithKey(key))
        return;
    SensorsStatCollector* collector = sensors();
    const std::shared_ptr<SensorStatCollectorItem> sensor =
        collector ? sensorWithKey(*collector, key) : nullptr;
    // The mark stays on the sensor and its collector until closedHistory takes it off.
    if (sensor)
        sensor->selected = true;
    if (collector) {
        updateVisibleSensors(*collector);
        collector->needsUpdate = true;
        collector->selected = true;
    }
    auto* page = object<VKViewController>("h-vc");
    if (sensor)
        page->setTitle(unescaped(sensor->name));
    server()->showPage(page);
    if (HistoryGraph* graph = historyGraph()) {
        // The graph gets its source before it is shown from the start, so that it opens on this
        // sensor and not on the one viewed before.
        if (sensor)
            graph->setCollectors({graphSource(sensor)});
        showHistoryFromStart(graph);
    }
}

void StatInterfaceSensors::closedHistory() {
    if (SensorsStatCollector* collector = sensors()) {
        // The chosen key is not remembered, so the mark is cleared on every item.
        for (const auto& item : collector->items())
            item->selected = false;
        collector->selected = false;
    }
    clearCacheLater(historyGraph(), m_cacheClearDelay);
}

void StatInterfaceSensors::cleanup() {
    // Removed first, so that a change of the setting no longer reaches a panel whose tiles are
    // gone.
    NotificationCenter::defaultCenter().removeObserver(this, kTemperatureChanged);
    m_items.clear();
    // Emptied before the list, which owns the tiles these pointers lead to.
    m_detailsByKey.clear();
    m_detailsItems.clear();
    m_histroyGraphItem = nullptr;
    StatInterface::cleanup();
}
