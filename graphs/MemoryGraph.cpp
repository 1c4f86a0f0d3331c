/*
 * Shows memory as shares of the sample's total, with a choice of series sets. Each configure
 * method replaces the graph's whole configuration through setSeries. The hover panel is built
 * later from the configuration in force at that moment, and updateToolTip goes by the rows that
 * were built. Series values are looked up by series index, the raw sums by collector slot, and
 * both cover all samples of a point.
 */
#include "graphs/MemoryGraph.h"

#include "collectors/MemoryStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/ValueFormat.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <algorithm>

namespace {

// The collector's slots: total, used, wired, active and compressed memory.
constexpr int kTotal = 0;
constexpr int kUsed = 2;
constexpr int kWired = 10;
constexpr int kActive = 11;
constexpr int kCompressed = 13;
constexpr qint64 kDesktopPlatform = 7;

// The sum of the slots as a share of the sample's total memory.
GraphSeries shareSeries(int index, std::vector<int> keys, const GraphColors::Pair& colors) {
    // The index is the series' place in the model's values, while the keys are collector slots.
    // With 3 GB wired and 1 GB compressed of 16 GB in total, a series over both stands at a
    // quarter of the height.
    GraphSeries series;
    series.index = index;
    series.keys = std::move(keys);
    series.peakIndex = kTotal;
    GraphColors::paint(series, colors);
    return series;
}

// Starts from a default configuration, so no option of an earlier one survives.
void setSeries(MemoryGraph& graph, std::vector<GraphSeries> series) {
    HistoryGraphConfig config;
    config.graphs = std::move(series);
    graph.setConfig(std::move(config));
}

} // namespace

MemoryGraph::MemoryGraph(QWidget* parent)
    : HistoryGraph(MemoryStatCollector::kSampleCount, kSampleCount, parent) {}

// HistoryGraphRegistry calls this on a new graph, so the pressure series is the starting point;
// calling another configure method afterwards replaces it.
void MemoryGraph::configure() {
    setSeries(*this, {shareSeries(0, {kWired, kCompressed}, GraphColors::kBrightBlue)});
    // Kept untranslated; loadToolTip translates it when it builds the row, so a later change of
    // label does not reach an existing row.
    m_toolTipLabel = QStringLiteral("Pressure");
}

void MemoryGraph::configureUsed() {
    setSeries(*this, {shareSeries(0, {kUsed}, GraphColors::kBlue)});
    m_toolTipLabel = QStringLiteral("Used");
}

void MemoryGraph::configureWindows() {
    configureUsed();
}

void MemoryGraph::configureLinux() {
    configureUsed();
}

// Series are painted in list order, so the largest sum comes first and the smaller ones go over
// its lower part. With 4 GB active, 3 GB wired and 1 GB compressed the tops lie at 8, 7 and 3 GB.
void MemoryGraph::configureTraditionalWithCompressed() {
    setSeries(*this, {shareSeries(0, {kActive, kWired, kCompressed}, GraphColors::kBrightPurple),
                      shareSeries(1, {kActive, kWired}, GraphColors::kBrightRed),
                      shareSeries(2, {kWired}, GraphColors::kBrightBlue)});
}

// The same order without compressed memory: for those amounts, tops at 7 and 3 GB.
void MemoryGraph::configureTraditional() {
    setSeries(*this, {shareSeries(0, {kActive, kWired}, GraphColors::kBrightRed),
                      shareSeries(1, {kWired}, GraphColors::kBrightBlue)});
}

void MemoryGraph::loadToolTip() {
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    const QColor grey = GraphLabels::toolTipTextColor();
    if (!stacked()) {
        m_toolTipValue =
            new GraphLegendRow({}, translatedString(m_toolTipLabel), QStringLiteral("0"), grey, panel);
        panel->addRow(m_toolTipValue, 50);
        // Keeps the width and leaves room for the single row at 50.
        panel->resize(panel->width(), 75);
        return;
    }
    const auto row = [&](const GraphColors::Pair& colors, const char* label) {
        return new GraphLegendRow(colors.legendImage, translatedString(label), formatSize(0), grey, panel);
    };
    m_toolTipCompressed = row(GraphColors::kPurple, "Compressed");
    m_toolTipActive = row(GraphColors::kRed, "Active");
    m_toolTipWired = row(GraphColors::kBlue, "Wired");
    // Values get 80 of the width, and long translated names cannot widen the panel beyond 250.
    panel->addLegendRows({m_toolTipCompressed, m_toolTipActive, m_toolTipWired}, 80, 250);
}

void MemoryGraph::updateToolTip(int point) {
    // At least 1, so that a point without samples does not divide by zero.
    const double count = std::max<double>(1, double(model().point(point).count));
    // Indexed by slot, unlike values(), which is indexed by series. Both are totals over the
    // samples: shares of 0.2 and 0.4 add up to 0.6, and over 2 samples that shows as 30 percent.
    const std::span<const double> sums = model().sums(point);
    if (m_toolTipValue) {
        // The desktop agents' pressure is a share; the others' used memory an amount.
        const QString text = serverPlatform() == kDesktopPlatform
                                 ? formatPercent(0, model().values(point)[0] / count * 100)
                                 : formatSize(sums[kUsed] / count);
        m_toolTipValue->setValueText(text);
        return;
    }
    // The three rows are created together, so checking one covers them all.
    if (!m_toolTipWired)
        return;
    m_toolTipWired->setValueText(formatSize(sums[kWired] / count));
    m_toolTipActive->setValueText(formatSize(sums[kActive] / count));
    m_toolTipCompressed->setValueText(formatSize(sums[kCompressed] / count));
}
