/*
 * Shows one disk as a header, a graph and four figures, in a view that can be made and dropped
 * repeatedly while the key and name stay. loadInterface builds the widgets, registers them in
 * interfaceObjects() and fills them through updateWithCollector, which finds them there by key;
 * unloadInterface undoes this. updateName works with or without a view, since the text is kept in
 * m_name for the next header.
 */
#include "panels/StatInterfaceDiskActivityItem.h"

#include "collectors/DiskActivityStatCollector.h"
#include "graphs/GraphSampleSource.h"
#include "graphs/HistoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ValueFormat.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"
#include "panels/VolumesByDisk.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <cmath>

namespace {

constexpr int kRateKind = 2;
constexpr int kCountKind = 7;

// Only a null name falls back to the device; an empty name that isn't null is kept.
QString nameOf(const DiskActivityStatCollectorItem& disk) {
    return disk.name.isNull() ? disk.bsd : disk.name;
}

// Keeps NaN and infinity out of the "%.0f" format, which would print them as words.
double shown(double value) {
    return std::isfinite(value) ? value : 0;
}

} // namespace

StatInterfaceDiskActivityItem::StatInterfaceDiskActivityItem(const QString& key) : key(key) {}

StatInterfaceDiskActivityItem::~StatInterfaceDiskActivityItem() {
    // If a parent widget has already deleted the view, the QPointer is null and this does nothing.
    delete m_view;
}

// Call it only while view() is null, since m_view is overwritten without deleting an earlier view.
// A null disk is allowed: the view then has its labels and name but no graph sources or figures.
void StatInterfaceDiskActivityItem::loadInterface(
    const std::shared_ptr<DiskActivityStatCollectorItem>& disk) {
    auto* tile = new StatsSectionsBackground;
    tile->resize(320, height());
    tile->setModule(true);
    m_view = tile;
    m_header = new StatInterfaceHeaderView;
    m_header->resize(320, 29);
    m_header->setLabel(m_name);

    StatInterfaceTextItem* read = makeTextItem(kRateKind, translatedString("Read"));
    StatInterfaceTextItem* write = makeTextItem(kRateKind, translatedString("Write"));
    StatInterfaceTextItem* readOperations = makeTextItem(kCountKind, translatedString("Read/s"));
    StatInterfaceTextItem* writeOperations = makeTextItem(kCountKind, translatedString("Writes/s"));
    StatInterfaceGraphItem* graph = makeGraphItemWithHeight("DiskActivityGraph", largeGraphHeight());
    interfaceObjects().insert("read", read);
    interfaceObjects().insert("write", write);
    interfaceObjects().insert("readiops", readOperations);
    interfaceObjects().insert("writeiops", writeOperations);
    interfaceObjects().insert("graph", graph);
    if (HistoryGraph* live = graph->graph()) {
        live->setStorageMode(0);
        if (disk)
            live->setCollectors({graphSource(disk)});
    }

    layoutGrid(QList<QWidget*>{m_header.data()}, tile, GridOptions{.hStart = 0, .top = 0});
    pinHorizontally(graph, tile, 10);
    // The graph fills the space between the header, 29 high, and the rows of figures: 201 - 29 -
    // 43 = 129.
    pinVertically(graph, tile, 29, 43);
    layoutGrid(QList<QWidget*>{read, write}, tile, GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 23});
    layoutGrid(QList<QWidget*>{readOperations, writeOperations}, tile,
               GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 8});
    // Has to follow the inserts above, because the figures are set through those keys.
    updateWithCollector(disk.get());
}

void StatInterfaceDiskActivityItem::unloadInterface() {
    // The graph is emptied first, while its key still leads to it; the view is deleted last.
    // Without a view the whole method has no effect on screen, so the page can call it for each
    // row out of sight.
    if (auto* graph = object<StatInterfaceGraphItem>("graph"); graph && graph->graph())
        graph->graph()->setCollectors({});
    StatInterfaceItem::cleanup();
    delete m_view;
}

void StatInterfaceDiskActivityItem::updateName(const VolumesByDisk& volumes,
                                               const DiskActivityStatCollectorItem& disk) {
    m_name = nameOf(disk);
    // A disk "sda" with volumes Home and Data reads "sda - Home, Data"; with no volumes it is just
    // "sda".
    if (const QStringList names = volumes.namesOn(disk); !names.isEmpty())
        m_name += " - " + names.join(", ");
    if (m_header)
        m_header->setLabel(m_name);
}

void StatInterfaceDiskActivityItem::updateWithCollector(const DiskActivityStatCollectorItem* disk) {
    if (!disk || !m_view)
        return;
    // One sample serves the four figures and the graph's latest id, so they all speak of the same
    // moment.
    const StatSample newest = disk->sampleAtIndex(0, 0);
    setValueText(object<StatInterfaceTextItem>("read"), formatRate(newest.value(0)));
    setValueText(object<StatInterfaceTextItem>("write"), formatRate(newest.value(1)));
    setValueText(object<StatInterfaceTextItem>("readiops"), cFormat("%.0f", shown(newest.value(2))));
    setValueText(object<StatInterfaceTextItem>("writeiops"), cFormat("%.0f", shown(newest.value(3))));
    if (auto* graph = object<StatInterfaceGraphItem>("graph"); graph && graph->graph())
        graph->graph()->setLatestSampleID(newest.sampleID);
}

void StatInterfaceDiskActivityItem::cleanup() {
    unloadInterface();
    // From here on the tile no longer knows its disk, so anything that needs the key to find or
    // remove it must come before.
    key.clear();
}
