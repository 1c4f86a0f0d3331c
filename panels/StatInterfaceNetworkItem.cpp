/*
 * Builds one interface's tile and keeps its figures current. loadInterface makes the view and
 * files the graph and the texts by name; the other methods find them by those names and pass over
 * what is not there, so an update of an unloaded tile touches no view. unloadInterface drops the
 * view but leaves the object usable, so that loadInterface can build it again, while cleanup also
 * cuts the link to the panel.
 */
#include "panels/StatInterfaceNetworkItem.h"

#include "collectors/NetworkStatCollector.h"
#include "graphs/GraphSampleSource.h"
#include "graphs/HistoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/OrvixUtilities.h"
#include "kit/ValueFormat.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"

namespace {

constexpr int kRateKind = 2;

} // namespace

StatInterfaceNetworkItem::StatInterfaceNetworkItem(StatInterfaceNetwork* parent, const QString& key)
    : parent(parent)
    , key(key) {}

StatInterfaceNetworkItem::~StatInterfaceNetworkItem() {
    // Inside a destructor the call runs this class's own cleanup. It may follow an earlier
    // cleanup, whose second run finds no view to delete.
    cleanup();
}

int StatInterfaceNetworkItem::height() {
    // The 60 are the margins loadInterface pins the graph with: 10 above it and 50 below for the
    // two rows of text.
    return largeGraphHeight() + 60;
}

HistoryGraph* StatInterfaceNetworkItem::graph() const {
    auto* item = object<StatInterfaceGraphItem>("graph");
    return item ? item->graph() : nullptr;
}

QString StatInterfaceNetworkItem::addressText(const NetworkStatCollectorItem& item) {
    const QString address = item.ipAddress();
    return address.isEmpty() ? QStringLiteral("N/A") : address;
}

void StatInterfaceNetworkItem::loadInterface(const std::shared_ptr<StatCollectorItem>& interface) {
    auto* tile = new StatsSectionsBackground;
    tile->resize(320, 185);
    m_view = tile;
    StatInterfaceGraphItem* graph = makeGraphItemWithHeight("NetworkGraph", largeGraphHeight());
    interfaceObjects().insert("graph", graph);
    if (HistoryGraph* live = graph->graph())
        live->setStorageMode(0);
    // Must come after the graph is filed under its name, since setInterface looks it up there and
    // does nothing without it.
    setInterface(interface);
    StatInterfaceTextItem* download = makeTextItem(kRateKind, "Down");
    StatInterfaceTextItem* upload = makeTextItem(kRateKind, "Up");
    NSLabel* name = makeSemiboldLabel({}, TextAlignment::Left);
    NSLabel* ip = makeLabel({}, TextAlignment::Left);
    interfaceObjects().insert("download", download);
    interfaceObjects().insert("upload", upload);
    interfaceObjects().insert("name", name);
    interfaceObjects().insert("ip", ip);

    pinHorizontally(graph, tile, 10);
    pinVertically(graph, tile, 10, 50);
    // Two rows share the 50 below the graph: name and upload end 23 from the bottom, address and
    // download 8 from it, 15 lower.
    layoutGrid(QList<QWidget*>{name, upload}, tile, GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 23});
    layoutGrid(QList<QWidget*>{ip, download}, tile, GridOptions{.hStart = 10, .hSpacing = 10, .bottom = 8});
    tile->resize(tile->width(), height());
}

void StatInterfaceNetworkItem::setInterface(const std::shared_ptr<StatCollectorItem>& interface) {
    if (HistoryGraph* live = graph()) {
        std::vector<std::shared_ptr<GraphSampleSource>> sources;
        // Without an interface the list stays empty, which takes the former source from the graph.
        if (interface)
            sources.push_back(graphSource(interface));
        live->setCollectors(std::move(sources));
    }
}

void StatInterfaceNetworkItem::updateWithItem(const NetworkStatCollectorItem* item, double newestLiveSample) {
    if (!item)
        return;
    if (HistoryGraph* live = graph()) {
        // The bound is set before the draw, so that this draw reaches up to the new sample.
        live->setLatestSampleID(newestLiveSample);
        live->draw();
    }
    if (auto* name = object<NSLabel>("name"))
        name->setText(OrvixUtilities::sharedUtilities().unescapedString(item->name));
    if (auto* ip = object<NSLabel>("ip"))
        ip->setText(addressText(*item));
    // In a sample, value 0 is the download rate and value 1 the upload rate.
    const StatSample newest = item->sampleAtIndex(0, 0);
    if (auto* upload = object<StatInterfaceTextItem>("upload"))
        upload->value()->setText(formatRate(newest.value(1)));
    if (auto* download = object<StatInterfaceTextItem>("download"))
        download->value()->setText(formatRate(newest.value(0)));
}

void StatInterfaceNetworkItem::unloadInterface() {
    if (HistoryGraph* live = graph())
        live->setCollectors({});
    StatInterfaceItem::cleanup();
    // The guarded pointer turns null with the deletion, so view() tells that the tile is unloaded.
    delete m_view;
}

void StatInterfaceNetworkItem::cleanup() {
    unloadInterface();
    parent = nullptr;
}
