/*
 * Shows CPU load on a tile with a live graph and legend rows, and on a details page that is built
 * the first time it is opened. The constructor builds the tile; both places get their rows from
 * addLegendRows and layoutRows, the page's keys carrying the prefix "h-". A CPU update writes the
 * tile, and the page too while the collector is selected, which selectDetails and closedDetails
 * switch. m_hasNice is set once while the tile is built and decides the rows and the graphs'
 * configuration, so it has to be known before either.
 */
#include "panels/StatInterfaceCPU.h"

#include "collectors/CPUStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "graphs/CPUGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ValueFormat.h"
#include "panels/AgentVersion.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <QTimer>

#include <algorithm>

namespace {

struct LegendRow {
    const char* key;
    const char* image;
};

// Vertical numbers of the graph and the lines of rows, on the tile and in the page's first section.
struct RowsGeometry {
    int graphTop;
    // Measured up from the section's bottom edge, like the two line positions below.
    int graphBottom;
    int upperBottom;
    int lowerBottom;
    int height;
};

// The graph is equally high with one line of rows or two: on the tile 142 - 34 - 33 and 157 - 34 -
// 48 both give 75, on the page 195 - 10 - 33 and 210 - 10 - 48 both give 152. The second line adds
// 15 to the section.
RowsGeometry geometryFor(StatInterfaceCPU::Layout layout, bool details) {
    using Layout = StatInterfaceCPU::Layout;
    const int top = details ? 10 : 34;
    // With a single line upperBottom is 0 and goes unused, because linesFor gives no keys for the
    // upper line.
    if (layout == Layout::Single)
        return {top, 33, 0, details ? 8 : 13, details ? 195 : 142};
    if (layout == Layout::Aix || !details)
        return {top, 48, 28, 13, details ? 210 : 157};
    return {top, 48, 23, 8, 210};
}

// The keys of the upper and the lower line; an empty key holds an empty place.
std::pair<QStringList, QStringList> linesFor(StatInterfaceCPU::Layout layout) {
    using Layout = StatInterfaceCPU::Layout;
    switch (layout) {
    case Layout::Aix:
        return {{"user", "system", "idle"}, {"wait", "entitelment", "physical"}};
    case Layout::Family:
        // The empty third place makes the lower line three wide as well, so that idle and wait
        // stand under user and nice.
        return {{"user", "nice", "system"}, {"idle", "wait", ""}};
    case Layout::TwoLines:
        return {{"user", "nice"}, {"system", "idle"}};
    case Layout::Single:
        break;
    }
    return {{}, {"user", "system", "idle"}};
}

} // namespace

StatInterfaceCPU::StatInterfaceCPU(Server* server) : StatInterface(server) {
    loadInterface();
}

StatInterfaceCPU::Layout StatInterfaceCPU::layoutFor(qint64 platform, bool hasNice) {
    // Tested before the family, so that AIX gets its own rows whatever isFamily answers for it.
    if (platform == PlatformFamily::kAIX)
        return Layout::Aix;
    if (PlatformFamily::isFamily(static_cast<int>(platform)))
        return Layout::Family;
    return hasNice ? Layout::TwoLines : Layout::Single;
}

// Steadies the texts by averaging the two newest samples, but only when their identifiers follow
// one another. Sample 12 at 40 after sample 11 at 20 shows 30; after sample 10 it shows 40
// unchanged, since there is a gap between them. The slots are user, system, nice, wait,
// entitelment and physical, in the order updateCPU reads them.
std::array<double, 6> StatInterfaceCPU::shownValues(const StatCollector& collector) {
    const StatSample newest = collector.sampleAtIndex(0, 0);
    const StatSample before = collector.sampleAtIndex(1, 0);
    // Identifier 0 marks a slot never written, not the sample before number 1.
    const bool consecutive = before.sampleID != 0 && before.sampleID == newest.sampleID - 1;
    std::array<double, 6> values{};
    for (int slot = 0; slot < 6; ++slot)
        values[slot] = consecutive ? (newest.value(slot) + before.value(slot)) / 2 : newest.value(slot);
    return values;
}

void StatInterfaceCPU::configureLiveGraph(StatInterfaceGraphItem* row) const {
    auto* graph = qobject_cast<CPUGraph*>(row->graph());
    if (!graph)
        return;
    graph->configureWithNice(m_hasNice);
    graph->setServerPlatform(server()->platform);
    graph->setStorageMode(0);
    graph->setCollectors(graphSources("cpu"));
}

HistoryGraph* StatInterfaceCPU::historyGraph() const {
    return graphIn(m_histroyGraphItem);
}

QWidget* StatInterfaceCPU::row(const QString& key) {
    return object<QWidget>(key);
}

// Stores the rows under prefix and key, where layoutRows looks them up. It has to run first, or
// empty containers take the rows' places.
void StatInterfaceCPU::addLegendRows(const QString& prefix) {
    const qint64 platform = server()->platform;
    const bool family = PlatformFamily::isFamily(static_cast<int>(platform));
    const auto add = [&](const QString& key, const QString& image, const QString& label) {
        interfaceObjects().insert(prefix + key, makeLegendTextItem(image, 0, translatedString(label)));
    };
    add("user", "stats-label-blue", "User");
    add("system", "stats-label-red", platform == PlatformFamily::kPC ? "Privileged" : "System");
    add("idle", "stats-label-darkgrey", "Idle");
    if (m_hasNice)
        add("nice", "stats-label-purple", "Nice");
    if (family)
        add("wait", "", "Wait");
    if (platform == PlatformFamily::kAIX) {
        add("entitelment", "", "Entitled");
        add("physical", "", "Physical");
    }
}

void StatInterfaceCPU::layoutRows(StatsSectionsBackground* section, QWidget* graph, const QString& prefix,
                                  bool details) {
    const Layout layout = layoutFor(server()->platform, m_hasNice);
    const RowsGeometry geometry = geometryFor(layout, details);
    const int inset = details ? 10 : 15;
    pinHorizontally(graph, section, inset);
    pinVertically(graph, section, geometry.graphTop, geometry.graphBottom);
    const auto [upper, lower] = linesFor(layout);
    const auto placeLine = [&](const QStringList& keys, int bottom) {
        if (keys.isEmpty())
            return;
        QList<QWidget*> rows;
        for (const QString& key : keys) {
            // A layout may name a row the platform does not have (nice on a new system): keep its place.
            QWidget* found = key.isEmpty() ? nullptr : row(prefix + key);
            rows.append(found ? found : makeContainerView());
        }
        GridOptions options;
        options.bottom = bottom;
        options.hSpacing = 10;
        options.hStart = inset;
        layoutGrid(std::as_const(rows), section, options);
    };
    placeLine(upper, geometry.upperBottom);
    placeLine(lower, geometry.lowerBottom);
    // Replaces the height the section was made with: the tile starts at 0 and the page's summary
    // at 124.
    section->resize(320, geometry.height);
}

void StatInterfaceCPU::loadInterface() {
    hasItems = true;
    resizable = true;
    // Settled before the calls below, as the rows, the graph and the layout all depend on it. The
    // page reuses the stored answer and so agrees with the tile.
    m_hasNice =
        server()->platform != PlatformFamily::kPC && !osVersionAtLeast_10_9(server()->serverOSVersion);

    auto* tile = new StatsSectionsBackground;
    tile->resize(320, 0);
    tile->setTapaction(VNKTargetItem::itemWithTarget(this, &StatInterfaceCPU::selectDetails));
    // Has to come before addTileHeader, which lays the header out in m_view.
    setView(tile);

    StatInterfaceGraphItem* graph = makeSmallGraphItem("CPUGraph");
    interfaceObjects().insert("graph", graph);
    addLegendRows("");
    configureLiveGraph(graph);
    graph->setParent(tile);
    tile->setModule(true);

    addTileHeader(translatedString("CPU"));

    layoutRows(tile, graph, "", false);
}

void StatInterfaceCPU::loadHistoryView() {
    makeDetailsPage(translatedString("CPU"),
                    VNKTargetItem::itemWithTarget(this, &StatInterfaceCPU::closedDetails));

    StatInterfaceGraphItem* graph = makeSmallGraphItem("CPUGraph");
    interfaceObjects().insert("h-graph", graph);
    addLegendRows("h-");
    interfaceObjects().insert("h-threads", makeTextItem(0, translatedString("Threads")));
    interfaceObjects().insert("h-processcount", makeTextItem(0, translatedString("Processes")));
    configureLiveGraph(graph);

    QList<QWidget*> sections;
    auto* summary = new StatsSectionsBackground;
    summary->resize(320, 124);
    layoutRows(summary, graph, "h-", true);
    sections.append(summary);

    if (server()->serverProtocolVersion >= 3) {
        auto* counts = new StatsSectionsBackground;
        counts->resize(320, 35);
        GridOptions options;
        options.top = 10;
        options.hSpacing = 10;
        options.hStart = 10;
        layoutGrid(QList<QWidget*>{row("h-processcount"), row("h-threads")}, counts, options);
        sections.append(counts);
    }
    // makeProcessSection appends to m_processItems, so the page may be built only once between
    // cleanups: a second pass would leave 40 rows in the list, and the first 20 would get the
    // busiest processes.
    if (server()->collectorForKey("processes"))
        sections.append(makeProcessSection(0, m_processItems));

    const bool history =
        PlatformFamily::offersHistory(static_cast<int>(server()->platform), server()->historySupport());
    if (history) {
        m_histroyGraphItem = makeHistoryGraphContainer("CPUGraph", 7, graphSources("cpu"));
        // makeHistoryGraphContainer is not told about nice, so its graph is configured here, to
        // match the live ones.
        if (auto* cpuGraph = qobject_cast<CPUGraph*>(historyGraph()))
            cpuGraph->configureWithNice(m_hasNice);
        // Appended last, because with history on the last section is the one that takes the
        // visible height.
        sections.append(m_histroyGraphItem);
    }
    addViewsToScrollView(sections, "h-sv", history);
}

void StatInterfaceCPU::selectDetails() {
    // Selecting comes first: it marks the collectors as due, and updateCPU fills the page's rows
    // only while its collector is selected.
    selectProcesses("cpu", true);
    selectCollector("cpu", true);
    // The page is kept after it closes, so a later opening reuses it and only starts the history
    // graph over.
    if (!interfaceObjects().contains("h-vc"))
        loadHistoryView();
    if (m_histroyGraphItem)
        showHistoryFromStart(historyGraph());
    server()->showPage(object<VKViewController>("h-vc"));
}

void StatInterfaceCPU::closedDetails() {
    selectProcesses("cpu", false);
    selectCollector("cpu", false);
    if (m_histroyGraphItem)
        clearCacheLater(historyGraph(), m_cacheClearDelay);
}

void StatInterfaceCPU::updateWithStatCollector(StatCollector* collector) {
    // The dynamic type tells which collector reported; a null one, as a forced update may pass,
    // matches neither and changes nothing.
    if (auto* cpu = dynamic_cast<CPUStatCollector*>(collector))
        updateCPU(cpu);
    else if (auto* processes = dynamic_cast<ProcessStatCollector*>(collector))
        updateProcesses(processes);
}

void StatInterfaceCPU::updateCPU(CPUStatCollector* collector) {
    const std::array<double, 6> values = shownValues(*collector);
    // Idle is what user, system and nice leave: 20, 10 and 5 give 65. Wait is not taken off, so it
    // remains part of idle.
    const double idle = 100 - (values[0] + values[1] + values[2]);
    const QList<std::pair<QString, QString>> texts{
        {"user", cFormat("%.1f%%", values[0])},     {"system", cFormat("%.1f%%", values[1])},
        {"nice", cFormat("%.1f%%", values[2])},     {"wait", cFormat("%.1f%%", values[3])},
        {"idle", cFormat("%.1f%%", idle)},          {"entitelment", cFormat("%.1f%%", values[4])},
        {"physical", cFormat("%.2f%%", values[5])},
    };
    for (const auto& [key, text] : texts)
        setValueText(object<StatInterfaceLegendTextItem>(key), text);
    const double newest = collector->idForInterval(0);
    if (auto* graph = object<StatInterfaceGraphItem>("graph"))
        showNewest(graph->graph(), newest);
    if (!collector->selected)
        return;
    for (const auto& [key, text] : texts)
        setValueText(object<StatInterfaceLegendTextItem>("h-" + key), text);
    if (auto* graph = object<StatInterfaceGraphItem>("h-graph"))
        showNewest(graph->graph(), newest);
    setValueText(object<StatInterfaceLegendTextItem>("h-threads"),
                 formatGroupedNumber(collector->threadCount));
    setValueText(object<StatInterfaceLegendTextItem>("h-processcount"),
                 formatGroupedNumber(collector->taskCount));
}

void StatInterfaceCPU::updateProcesses(ProcessStatCollector* collector) {
    // The list is filled only when the page is built on a server with a processes collector.
    if (m_processItems.isEmpty())
        return;
    fillProcessRows(
        m_processItems, *collector, &ProcessStatCollectorItem::sortCPU,
        [](const ProcessStatCollectorItem& process) { return formatProcessPercent(process.cpu); });
}

void StatInterfaceCPU::cleanup() {
    // The graph item and the process rows belong to the page, so they are forgotten before the
    // base class drops it; otherwise the list would keep dangling pointers.
    m_histroyGraphItem = nullptr;
    m_processItems.clear();
    StatInterface::cleanup();
}
