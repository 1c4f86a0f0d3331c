/*
 * Shows one history graph under a row of range tabs. make() builds the graph by class name, wraps
 * it in an item, and adds the tabs. A tap on a tab calls selectGraph(), which switches the graph's
 * storage mode and reloads it from its first collector's newest identifier. All geometry comes
 * from layoutViews(), which runs at construction, once the tabs exist and after each resize.
 */
#include "graphs/HistoryGraphContainer.h"

#include "graphs/GraphLabels.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/VNKButton.h"
#include "platform/Translations.h"

#include <cmath>

namespace {

constexpr const char* kRangeNames[HistoryGraphContainer::kTabs] = {
    "1 Hour", "24 Hours", "7 Days", "30 Days", "3 Months", "6 Months", "12 Months",
};
constexpr int kTabGap = 5;
constexpr int kRowInset = 10;
constexpr int kRowTop = 10;
constexpr int kRowHeight = 29;
constexpr int kGraphTop = 49;
constexpr int kGraphBottom = 10;

} // namespace

HistoryGraphContainer::HistoryGraphContainer(QWidget* parent)
    : NSViewColored(parent)
    , m_graphConstainer(new QWidget(this)) {
    setBackgroundColor(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    layoutViews();
}

HistoryGraphContainer::~HistoryGraphContainer() {
    // The graph may outlive the box in its owner's hands; it lets go of the collectors with it.
    if (m_graph && m_graph->graph())
        m_graph->graph()->setCollectors({});
}

HistoryGraphContainer* HistoryGraphContainer::make(const QString& graphClass, int totalGraphs,
                                                   std::vector<std::shared_ptr<GraphSampleSource>> collectors,
                                                   QWidget* parent) {
    auto* container = new HistoryGraphContainer(parent);
    auto* item = new StatInterfaceGraphItem;
    // If the registry returns no graph for the class name, the item stays empty. The container is
    // still returned with working tabs, and selectGraph() then only moves the selection.
    if (HistoryGraph* graph = HistoryGraphRegistry::makeGraph(graphClass)) {
        graph->setStorageMode(1);
        graph->totalGraphs = totalGraphs;
        graph->breakStroke = true;
        graph->setCollectors(std::move(collectors));
        item->setGraph(graph);
    }
    container->setGraph(item);
    container->loadButtons();
    // Comes last because it needs the item to reach the graph and the buttons to mark the first
    // tab as selected.
    container->selectGraph(0);
    return container;
}

void HistoryGraphContainer::setGraph(StatInterfaceGraphItem* item) {
    m_graph = item;
    if (!item)
        return;
    item->setParent(m_graphConstainer);
    item->setGeometry(m_graphConstainer->rect());
    // Changing a widget's parent hides it in Qt, so it has to be shown again.
    item->show();
}

std::array<QRect, HistoryGraphContainer::kTabs> HistoryGraphContainer::tabFrames(int rowWidth) {
    const double width = double(rowWidth - kTabGap * (kTabs - 1)) / kTabs;
    std::array<QRect, kTabs> frames;
    for (int i = 0; i < kTabs; ++i) {
        // Edges are rounded rather than widths, so rounding errors do not add up along the row.
        // For a row 700 wide, a tab is (700 - 30) / 7 = 95.71 wide: the first spans 0 to 96, the
        // second 101 to 196, and the last runs from 604 to exactly 700.
        const int left = int(std::lround(i * (width + kTabGap)));
        const int right = int(std::lround(i * (width + kTabGap) + width));
        frames[size_t(i)] = QRect(left, 0, right - left, kRowHeight);
    }
    return frames;
}

void HistoryGraphContainer::loadButtons() {
    if (m_tabRow)
        return;
    m_tabRow = new QWidget(this);
    for (int i = 0; i < kTabs; ++i) {
        auto* tab = new VNKButton(m_tabRow);
        // The tab's index travels with the action and arrives as the argument of selectGraph().
        tab->setTapaction(
            VNKTargetItem::itemWithTarget(this, &HistoryGraphContainer::selectGraph, QVariant(i)));
        tab->setStretchable(true);
        tab->setLeftSize(20);
        tab->setTextOffset({0, 1});
        tab->setImage(KitImage::named(QStringLiteral("stats-dark-tab")));
        tab->setAlternateImage(KitImage::named(QStringLiteral("stats-dark-tab-down")));
        tab->setSelectedImage(KitImage::named(QStringLiteral("stats-dark-tab-selected")));
        tab->setTextColor(QColor::fromRgbF(1, 1, 1, 0.5f));
        tab->setFont(GraphLabels::regularDigitFont(13));
        tab->setTitle(translatedString(QString::fromLatin1(kRangeNames[i])));
        m_buttons.push_back(tab);
    }
    layoutViews();
    m_tabRow->show();
}

void HistoryGraphContainer::selectGraph(int index) {
    HistoryGraph* graph = m_graph ? m_graph->graph() : nullptr;
    if (graph) {
        // Mode 0 is the live mode and has no tab, so the first tab is mode 1 and the seventh is
        // mode 7.
        const qint64 mode = index + 1;
        graph->setStorageMode(mode);
        // A full clear also forgets the latest identifier, which setLatestSampleID() compares with
        // the new one. Without it, an equal identifier in the new mode would return early and
        // render nothing. It must therefore stand between the mode change and the new identifier.
        graph->clearCache();
        graph->closeToolTip();
        const auto& collectors = graph->collectors();
        graph->setLatestSampleID(collectors.empty() ? 0 : collectors.front()->idForInterval(mode));
        // Asks for a repaint even when setLatestSampleID() found no change, as can happen without
        // collectors.
        graph->draw();
        m_graph->show();
    }
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(int(i) == index);
}

void HistoryGraphContainer::layoutViews() {
    // A container 300 high leaves 300 - 49 - 10 = 241 for the graph; one too low for the margins
    // leaves 0 rather than a negative height.
    m_graphConstainer->setGeometry(0, kGraphTop, width(), std::max(0, height() - kGraphTop - kGraphBottom));
    if (m_graph)
        m_graph->setGeometry(m_graphConstainer->rect());
    // The constructor calls this before there is a graph or a tab row, so both are checked.
    if (!m_tabRow)
        return;
    m_tabRow->setGeometry(kRowInset, kRowTop, std::max(0, width() - 2 * kRowInset), kRowHeight);
    const auto frames = tabFrames(m_tabRow->width());
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(frames[i]);
}

void HistoryGraphContainer::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    layoutViews();
}
