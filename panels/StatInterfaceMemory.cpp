/*
 * Builds the memory tile and its details page and fills both from the memory and process
 * collectors. The constructor settles the memory model in m_layoutVersion; at the first tap
 * loadHistoryView picks the sections of the page by that model and the platform. Builders register
 * rows and bars under string keys in the shared object table and updateMemory writes the figures
 * by the same keys, so a key must be spelled alike on both sides. Opening the page selects both
 * collectors, closing it deselects them, and cleanup drops the references to rows and graphs.
 */
#include "panels/StatInterfaceMemory.h"

#include "collectors/MemoryStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "graphs/HistoryGraph.h"
#include "graphs/MemoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/VNKTargetItem.h"
#include "kit/ValueFormat.h"
#include "panels/AgentVersion.h"
#include "panels/CapitalizedWords.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <cmath>

namespace {

constexpr qint64 kDesktopPlatform = 7;

// Value kinds of the rows.
constexpr int kSizeOfTotalKind = 5;
constexpr int kRateKind = 2;
constexpr int kSizeKind = 4;

// Slots of a memory sample.
enum Slot {
    // The names fit the desktop model only. On other platforms updateMemory shows some slots under
    // other labels: Cache as locked or cached memory, Pressure as buffer, App as file, Wired as
    // kernel. Index 9 has no name, so the slots after it need their explicit numbers.
    Total = 0,
    Free = 1,
    Used = 2,
    PageIns = 3,
    PageOuts = 4,
    PageInRate = 5,
    PageOutRate = 6,
    SwapUsed = 7,
    SwapTotal = 8,
    Wired = 10,
    Active = 11,
    Inactive = 12,
    Compressed = 13,
    Pressure = 14,
    Cache = 15,
    App = 16,
    Executable = 17,
};

// A share that is not a number (nothing of nothing) or has no bound counts as none.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// The second section of the Unix family: the lines of rows by platform.
QList<QStringList> unixLines(qint64 platform) {
    // Each inner list is one line, its entries the places from left to right. The empty key of
    // platform 2 fills the third place, so both its lines have three. A key needs a row made in
    // addUnixSections, or grid puts an empty container there. An empty result means that the page
    // gets no second section.
    switch (platform) {
    case 3:
        return {{"h-locked", "h-kernel", "h-free"}};
    case 9:
        return {{"h-active", "h-inactive", "h-buffer", "h-free"}};
    case 8:
        return {{"h-active", "h-inactive", "h-wired"}, {"h-exec", "h-file", "h-free"}};
    case 2:
        return {{"h-active", "h-inactive", "h-cached"}, {"h-buffer", "h-free", ""}};
    case 6:
        return {};
    default:
        return {{"h-active", "h-inactive", "h-wired"}, {"h-cached", "h-buffer", "h-free"}};
    }
}

} // namespace

int StatInterfaceMemory::layoutVersionFor(qint64 platform, qint64 protocol, const QString& osVersion) {
    if (platform != kDesktopPlatform || protocol < 3)
        return 1;
    // The newer system is tested first because it would pass the 10.9 test as well. With protocol
    // 3, system 10.9.5 gives 2 and 10.10.3 gives 3; with protocol 2 the result is 1 whatever the
    // system.
    if (osVersionAtLeast_10_10_3(osVersion))
        return 3;
    return osVersionAtLeast_10_9(osVersion) ? 2 : 1;
}

StatInterfaceMemory::StatInterfaceMemory(Server* server) : StatInterface(server) {
    loadInterface();
}

void StatInterfaceMemory::loadInterface() {
    hasItems = true;
    StatsSectionsBackground* tile = makeModuleTile(57);
    tile->setTapaction(VNKTargetItem::itemWithTarget(this, &StatInterfaceMemory::selectDetails));
    addTileHeader(translatedString("MEMORY"));

    const Server& server = *this->server();
    // Settled before any row is made and not changed afterwards: loadHistoryView chooses the rows
    // by this model and updateMemory computes the figures by it, so the two must agree.
    m_layoutVersion = layoutVersionFor(server.platform, protocol(), server.serverOSVersion);
    m_showsPressure = server.serverProtocolVersion >= 3 && server.platform == kDesktopPlatform &&
                      osVersionAtLeast_10_9(server.serverOSVersion);

    // The pressure bar and its legend are made and registered in every case; m_showsPressure only
    // decides whether the lists below place them on the tile.
    interfaceObjects().insert("graph-traditional", makeThinBarGraphItem());
    interfaceObjects().insert("graph-pressure", makeThinBarGraphItem());
    makeLegendRow("legend-traditional", "stats-label-blue", translatedString("Used"));
    makeLegendRow("legend-pressure", "stats-label-blue", translatedString("Pressure"));

    const QStringList bars = m_showsPressure ? QStringList{"graph-traditional", "graph-pressure"}
                                             : QStringList{"graph-traditional"};
    const QStringList legends = m_showsPressure ? QStringList{"legend-traditional", "legend-pressure"}
                                                : QStringList{"legend-traditional"};
    grid(tile, bars, GridOptions{.hStart = 15, .top = 34});
    grid(tile, legends, GridOptions{.hStart = 15, .top = 49});
    tile->resize(tile->width(), 79);
}

QWidget* StatInterfaceMemory::makeLegendRow(const QString& key, const QString& image, const QString& label,
                                            int kind) {
    QWidget* row = makeLegendTextItem(image, kind, label);
    interfaceObjects().insert(key, row);
    return row;
}

QWidget* StatInterfaceMemory::makeTextRow(const QString& key, const QString& label, int kind) {
    QWidget* row = makeTextItem(kind, label);
    interfaceObjects().insert(key, row);
    return row;
}

void StatInterfaceMemory::grid(QWidget* section, const QStringList& keys, GridOptions options) {
    QList<QWidget*> rows;
    for (const QString& key : keys) {
        QWidget* row = key.isEmpty() ? nullptr : object<QWidget>(key);
        // A key without a widget gets an empty container like an empty key does, so the rows after
        // it keep their places.
        rows.append(row ? row : makeContainerView());
    }
    // Replaces whatever spacing the caller passed. The tile gives its own start of 15; the
    // sections of the details page leave the start out and get 10.
    options.hSpacing = 10;
    if (!options.hStart)
        options.hStart = 10;
    layoutGrid(std::as_const(rows), section, options);
}

// Details page

StatsSectionsBackground* StatInterfaceMemory::addGraphSection(QList<QWidget*>& sections, int height,
                                                              int graphBottom) {
    auto* section = new StatsSectionsBackground;
    section->resize(320, height);
    StatInterfaceGraphItem* row = makeSmallGraphItem("MemoryGraph");
    // The callers read this key back at once to configure the graph, and later updateMemory
    // refreshes the graph and cleanup detaches it through the same key.
    interfaceObjects().insert("h-pgraph", row);
    if (HistoryGraph* graph = row->graph()) {
        graph->setStorageMode(0);
        graph->setCollectors(graphSources("memory"));
        graph->setServerPlatform(server()->platform);
    }
    pinHorizontally(row, section, 10);
    // graphBottom keeps room for the legends, which the callers place from the bottom edge: 30 for
    // one line, 60 for the three lines of the traditional model.
    pinVertically(row, section, 10, graphBottom);
    sections.append(section);
    return section;
}

void StatInterfaceMemory::addWindowsSections(QList<QWidget*>& sections) {
    StatsSectionsBackground* section = addGraphSection(sections, 190, 30);
    // addGraphSection has just registered the row, so the lookup is not tested for null. The cast
    // is tested: a graph of another class, or none, is left as it is.
    if (auto* graph = qobject_cast<MemoryGraph*>(object<StatInterfaceGraphItem>("h-pgraph")->graph()))
        graph->configureWindows();
    makeLegendRow("h-used", "stats-label-blue", translatedString("Used"));
    makeLegendRow("h-free", "stats-label-darkgrey", translatedString("Free"));
    grid(section, {"h-used", "h-free"}, GridOptions{.bottom = 8});
}

void StatInterfaceMemory::addUnixSections(QList<QWidget*>& sections) {
    const qint64 platform = server()->platform;
    StatsSectionsBackground* first = addGraphSection(sections, 190, 30);
    if (auto* graph = qobject_cast<MemoryGraph*>(object<StatInterfaceGraphItem>("h-pgraph")->graph()))
        graph->configureLinux();
    makeLegendRow("h-used", "stats-label-blue", translatedString("Used"));
    struct Row {
        const char* key;
        const char* label;
    };
    QList<Row> rows;
    // Here the free memory is a legend beside the used one under the graph, and rows stays empty.
    // In the other branches it is a plain text row that belongs to the second section.
    if (platform == PlatformFamily::kAIX)
        makeLegendRow("h-free", "stats-label-darkgrey", translatedString("Free"));
    else if (platform == 3)
        rows = {{"h-locked", "Locked"}, {"h-kernel", "Kernel"}, {"h-free", "Free"}};
    else if (platform == 2)
        rows = {{"h-cached", "Cached"},
                {"h-active", "Active"},
                {"h-inactive", "Inactive"},
                {"h-buffer", "Buffer"},
                {"h-free", "Free"}};
    else
        rows = {{"h-cached", "Cached"}, {"h-active", "Active"}, {"h-inactive", "Inactive"},
                {"h-buffer", "Buffer"}, {"h-wired", "Wired"},   {"h-exec", "Exec"},
                {"h-file", "File"},     {"h-free", "Free"}};
    // The rows have to be registered before the grids below, which find them by key and would
    // otherwise place empty containers.
    for (const Row& row : rows)
        makeTextRow(row.key, translatedString(row.label));
    grid(first, platform == PlatformFamily::kAIX ? QStringList{"h-used", "h-free"} : QStringList{"h-used"},
         GridOptions{.bottom = 8});

    const QList<QStringList> lines = unixLines(platform);
    if (lines.isEmpty())
        return;
    auto* second = new StatsSectionsBackground;
    // 15 for each line, with 10 above and 10 below: one line gives 35, two lines give 50 with
    // their tops at 10 and 25.
    second->resize(320, 15 * int(lines.size()) + 20);
    for (qsizetype line = 0; line < lines.size(); ++line)
        grid(second, lines[line], GridOptions{.top = 10 + 15 * int(line)});
    sections.append(second);
}

void StatInterfaceMemory::addPressureSections(QList<QWidget*>& sections) {
    // The graph keeps its default set-up here, while the other three variants call a configure
    // method. loadHistoryView treats the history graph alike: on a desktop agent it configures it
    // only for model 1.
    StatsSectionsBackground* first = addGraphSection(sections, 190, 30);
    makeLegendRow("h-pgraph-legend", "stats-label-blue", translatedString("Pressure"));
    grid(first, {"h-pgraph-legend"}, GridOptions{.bottom = 10});

    makeTextRow("h-app", translatedString("App Memory"));
    makeTextRow("h-compressed", translatedString("Compressed"));
    makeTextRow("h-wired", translatedString("Wired"));
    makeTextRow("h-used", translatedString("Used"));
    makeTextRow("h-free", translatedString("Free"));
    makeTextRow("h-cache", translatedString(m_layoutVersion == 3 ? "Cache" : "File Cache"));
    interfaceObjects().insert("h-ugraph", makeThinBarGraphItem());

    auto* second = new StatsSectionsBackground;
    // The bar is at 10 and the totals follow at 25. The parts start at 47, a step of 22 instead of
    // the usual 15, which sets them apart from the totals; their second line is at 62.
    second->resize(320, 87);
    grid(second, {"h-ugraph"}, GridOptions{.top = 10});
    grid(second, {"h-app", "h-wired"}, GridOptions{.top = 47});
    grid(second, {"h-compressed", "h-cache"}, GridOptions{.top = 62});
    grid(second, {"h-used", "h-free"}, GridOptions{.columns = 2, .top = 25});
    sections.append(second);
}

void StatInterfaceMemory::addTraditionalSections(QList<QWidget*>& sections) {
    StatsSectionsBackground* section = addGraphSection(sections, 205, 60);
    if (auto* graph = qobject_cast<MemoryGraph*>(object<StatInterfaceGraphItem>("h-pgraph")->graph()))
        graph->configureTraditionalWithCompressed();
    makeLegendRow("h-wired", "stats-label-blue", translatedString("Wired"));
    makeLegendRow("h-active", "stats-label-red", translatedString("Active"));
    makeLegendRow("h-inactive", "stats-label-lightgrey", translatedString("Inactive"));
    makeLegendRow("h-compressed", "stats-label-purple", translatedString("Compressed"));
    makeLegendRow("h-free", "stats-label-darkgrey", translatedString("Free"));
    // Measured from the bottom edge, so the lines at 38, 23 and 8 run from top to bottom, 15
    // apart, inside the 60 left free under the graph.
    grid(section, {"h-wired", "h-active"}, GridOptions{.bottom = 38});
    grid(section, {"h-compressed", "h-inactive"}, GridOptions{.bottom = 23});
    grid(section, {"h-free", ""}, GridOptions{.bottom = 8});
}

// A thin bar over a legend row of a used amount of a total.
void StatInterfaceMemory::addBarSection(QList<QWidget*>& sections, const QString& prefix,
                                        const QString& label) {
    auto* section = new StatsSectionsBackground;
    section->resize(320, 50);
    // The prefix is half of a key: "h-swap" gives "h-swapgraph" and "h-swaplegend", the names
    // updateMemory writes to. A changed prefix needs the same change there, or the section stays
    // without figures.
    interfaceObjects().insert(prefix + "graph", makeThinBarGraphItem());
    makeLegendRow(prefix + "legend", "stats-label-blue", label, kSizeOfTotalKind);
    grid(section, {prefix + "graph"}, GridOptions{.top = 10});
    grid(section, {prefix + "legend"}, GridOptions{.top = 25});
    sections.append(section);
}

bool StatInterfaceMemory::offersProcesses() const {
    const int platform = int(server()->platform);
    if (!server()->collectorForKey("processes"))
        return false;
    // Desktop and kPC agents qualify with any protocol, the Unix family only from protocol 3 on.
    // Other platforms get no process section even when the collector exists.
    return platform == kDesktopPlatform || platform == PlatformFamily::kPC ||
           (server()->serverProtocolVersion >= 3 && PlatformFamily::isFamily(platform));
}

void StatInterfaceMemory::loadHistoryView() {
    // The page has to exist before its content; the sections are then gathered from top to bottom
    // and handed to the scroll view in one call at the end.
    makeDetailsPage(capitalizedWords(translatedString("MEMORY")),
                    VNKTargetItem::itemWithTarget(this, &StatInterfaceMemory::closedDetails));
    const int platform = int(server()->platform);
    const bool family = PlatformFamily::isFamily(platform);

    QList<QWidget*> sections;
    // The last branch takes what the others leave: desktop agents of model 1 and platforms that
    // are neither kPC nor in the Unix family.
    if (platform == PlatformFamily::kPC)
        addWindowsSections(sections);
    else if (family)
        addUnixSections(sections);
    else if (platform == kDesktopPlatform && m_layoutVersion >= 2)
        addPressureSections(sections);
    else
        addTraditionalSections(sections);

    // Only the label depends on the platform. updateMemory fills the section from the same two
    // slots, SwapUsed and SwapTotal, in each case.
    const char* swapLabel = platform == PlatformFamily::kAIX  ? "Paging Space"
                            : platform == PlatformFamily::kPC ? "Commited"
                                                              : "Swap";
    addBarSection(sections, "h-swap", translatedString(swapLabel));

    auto* pages = new StatsSectionsBackground;
    pages->resize(320, 35);
    makeTextRow("h-pagein", translatedString("Page Ins"), kRateKind);
    makeTextRow("h-pageout", translatedString("Page Outs"), kRateKind);
    grid(pages, {"h-pagein", "h-pageout"}, GridOptions{.top = 10});
    sections.append(pages);

    if (platform == PlatformFamily::kAIX)
        addBarSection(sections, "h-virtual", translatedString("Virtual Memory"));
    // m_processItems gets its rows here. Where the section is not offered the list stays empty,
    // and that is what updateProcesses tests.
    if (offersProcesses())
        sections.append(makeProcessSection(kSizeKind, m_processItems));

    const bool history = PlatformFamily::offersHistory(platform, server()->historySupport());
    if (history) {
        m_histroyGraphItem = makeHistoryGraphContainer("MemoryGraph", 7, graphSources("memory"));
        // Set up by platform and model like the live graph above, so that both read the slots of a
        // sample in the same way.
        if (auto* graph = qobject_cast<MemoryGraph*>(historyGraph())) {
            graph->setServerPlatform(platform);
            if (family)
                graph->configureLinux();
            else if (platform == PlatformFamily::kPC)
                graph->configureWindows();
            else if (m_layoutVersion == 1)
                graph->configureTraditionalWithCompressed();
        }
        sections.append(m_histroyGraphItem);
    }
    addViewsToScrollView(sections, "h-sv", history);
}

void StatInterfaceMemory::selectDetails() {
    if (!interfaceObjects().contains("h-vc")) {
        loadHistoryView();
        // The page shows the figures at hand, not zeros until the next sample.
        updateWithStatCollector(server()->collectorForKey("memory"));
    }
    // Outside the test above, because closedDetails deselects both collectors and a page that is
    // already built needs them again on each opening.
    selectProcesses("memory", true);
    selectCollector("memory", true);
    // There is no history graph where the agent offers no history, although the page opens there
    // too.
    if (HistoryGraph* graph = historyGraph())
        graph->closeToolTip();
    server()->showPage(object<VKViewController>("h-vc"));
}

void StatInterfaceMemory::closedDetails() {
    selectCollector("memory", false);
    selectProcesses("memory", false);
    clearCacheLater(historyGraph(), m_cacheClearDelay);
}

// Updates

HistoryGraph* StatInterfaceMemory::historyGraph() const {
    return graphIn(m_histroyGraphItem);
}

void StatInterfaceMemory::updateWithStatCollector(StatCollector* collector) {
    // The type of the collector decides, not its key. A null collector matches neither cast and is
    // ignored, so selectDetails can pass on the result of its lookup untested.
    if (auto* memory = dynamic_cast<MemoryStatCollector*>(collector))
        updateMemory(*memory);
    else if (auto* processes = dynamic_cast<ProcessStatCollector*>(collector))
        updateProcesses(*processes);
}

void StatInterfaceMemory::setValue(const QString& key, const QString& text) {
    setValueText(object<StatInterfaceLegendTextItem>(key), text);
}

void StatInterfaceMemory::setBar(const QString& key, double fraction) {
    showFraction(object<StatInterfaceBarGraphItem>(key), fraction);
}

void StatInterfaceMemory::updateMemory(const MemoryStatCollector& collector) {
    const StatSample s = collector.sampleAtIndex(0, 0);
    double free = s.value(Free);
    double used = s.value(Used);
    // Agents that leave the used memory to the client.
    if (!(used > 0)) {
        // From model 2 on, used is the sum of its parts and free is what remains, replacing the
        // reported free figure. With a total of 8, wired 2, app 3 and compressed 1, used is 6 and
        // free 2. Model 1 trusts the reported free instead: a total of 8 with 3 free gives 5 used.
        if (m_layoutVersion >= 2) {
            used = s.value(Wired) + s.value(App) + s.value(Compressed);
            free = s.value(Total) - used;
        } else {
            used = s.value(Total) - free;
        }
    }
    // Kept on a scale of 100 for the text and divided again for the bars: 6 of 8 gives 75, shown
    // as "75%" and a bar of 0.75. A total of 0 gives 0 instead of a value that is no number.
    const double percent = finiteOrZero(used / s.value(Total) * 100);
    // A percentage only for the pressure models. Where the slot carries another figure these rows
    // get a meaningless value, but there neither the tile nor the page places them.
    const double pressure = s.value(Pressure);

    setBar("graph-traditional", percent / 100);
    setBar("graph-pressure", pressure / 100);
    setValue("legend-traditional", cFormat("%.0f%%", percent));
    setValue("legend-pressure", cFormat("%.0f%%", pressure));
    setBar("h-ugraph", percent / 100);
    setValue("h-pgraph-legend", formatPercent(0, pressure));

    // The table lists the size rows of all page variants together, so one slot can stand under
    // several keys, such as App under "h-app" and "h-file". Which of them appear depends on the
    // rows the page made for its platform. Free and used come from the locals above, since they
    // may have been computed.
    const std::pair<const char*, double> sizes[] = {
        {"h-locked", s.value(Cache)},
        {"h-kernel", s.value(Wired)},
        {"h-cached", s.value(Cache)},
        {"h-buffer", s.value(Pressure)},
        {"h-cache", s.value(Cache)},
        {"h-app", s.value(App)},
        {"h-compressed", s.value(Compressed)},
        {"h-wired", s.value(Wired)},
        {"h-active", s.value(Active)},
        {"h-inactive", s.value(Inactive)},
        {"h-exec", s.value(Executable)},
        {"h-file", s.value(App)},
        {"h-free", free},
        {"h-used", used},
    };
    for (const auto& [key, bytes] : sizes)
        setValue(key, formatSize(bytes));

    setValue("h-swaplegend", formatSizeOfTotal(s.value(SwapUsed), s.value(SwapTotal)));
    // Without any swap this is 0 divided by 0, which finiteOrZero turns into an empty bar.
    setBar("h-swapgraph", finiteOrZero(s.value(SwapUsed) / s.value(SwapTotal)));
    if (server()->platform == PlatformFamily::kAIX) {
        // Virtual memory in use of its total.
        setValue("h-virtuallegend", formatSizeOfTotal(s.value(Cache), s.value(Pressure)));
        setBar("h-virtualgraph", finiteOrZero(s.value(Cache) / s.value(Pressure)));
    }

    // The same two rows show either a rate or a count: agents below protocol 3, except kPC, get
    // the PageIns and PageOuts slots as plain grouped numbers.
    if (server()->serverProtocolVersion >= 3 || server()->platform == PlatformFamily::kPC) {
        setValue("h-pagein", formatKilobyteRate(s.value(PageInRate)));
        setValue("h-pageout", formatKilobyteRate(s.value(PageOutRate)));
    } else {
        setValue("h-pagein", formatGroupedNumber(s.value(PageIns)));
        setValue("h-pageout", formatGroupedNumber(s.value(PageOuts)));
    }
    // Registered only with the details page; before the first tap an update ends with the figures
    // above.
    if (auto* graph = object<StatInterfaceGraphItem>("h-pgraph"))
        showNewest(graph->graph(), collector.idForInterval(0));
}

void StatInterfaceMemory::updateProcesses(ProcessStatCollector& collector) {
    if (m_processItems.isEmpty())
        return;
    // The order and the text come from the same figure: sortMemory ranks the processes, and the
    // lambda writes the memory of each one that gets a row.
    fillProcessRows(m_processItems, collector, &ProcessStatCollectorItem::sortMemory,
                    [](const ProcessStatCollectorItem& process) { return formatSize(process.memory); });
}

void StatInterfaceMemory::cleanup() {
    // The graph is found through the object table, so it is detached from its sources before the
    // base class cleans up.
    if (auto* graph = object<StatInterfaceGraphItem>("h-pgraph"); graph && graph->graph())
        graph->graph()->setCollectors({});
    m_histroyGraphItem = nullptr;
    // These are plain pointers that do not turn null when a row is deleted, unlike the QPointer
    // above. Emptying the list also makes a late updateProcesses return at once.
    m_processItems.clear();
    StatInterface::cleanup();
}
