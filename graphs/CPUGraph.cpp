/*
 * Turns processor samples into two or three nested areas, each the sum of some slots, and turns
 * those sums back into single shares for the hover panel. configureWithNice chooses the series and
 * sets m_nice, which loadToolTip reads once to decide on the nice row, so the choice has to be
 * made before the panel is loaded. updateToolTip fills in the rows made there.
 */
#include "graphs/CPUGraph.h"

#include "collectors/CPUStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphToolTip.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <algorithm>

namespace {

// Shares of the stack: user + system + nice, user + system, user; each in percent, drawn as a fraction.
GraphSeries stackSeries(int index, std::vector<int> keys, const GraphColors::Pair& colors) {
    GraphSeries series;
    series.index = index;
    series.keys = std::move(keys);
    // Slots of 30 and 12 percent together draw as 0.42.
    series.divide = 100;
    GraphColors::paint(series, colors);
    return series;
}

constexpr qint64 kPrivilegedPlatform = 5;

QString percentText(double fraction) {
    return cFormat("%.1f%%", fraction * 100);
}

} // namespace

CPUGraph::CPUGraph(QWidget* parent) : HistoryGraph(CPUStatCollector::kSampleCount, kSampleCount, parent) {}

void CPUGraph::configureWithNice(bool nice) {
    configure();
    m_nice = nice;
    HistoryGraphConfig config;
    if (nice)
        config.graphs.push_back(stackSeries(2, {2, 0, 1}, GraphColors::kPurple));
    // Listed from the largest sum down to user alone, each sum containing the next.
    config.graphs.push_back(stackSeries(1, {0, 1}, GraphColors::kRed));
    config.graphs.push_back(stackSeries(0, {0}, GraphColors::kBlue));
    setConfig(std::move(config));
}

qint64 CPUGraph::trackingIndex() const {
    // The index of the series with the complete sum, which is 2 only when nice was added.
    return config().graphs.size() == 3 ? 2 : 1;
}

void CPUGraph::loadToolTip() {
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    const auto row = [panel](const GraphColors::Pair& colors, const char* label) {
        return new GraphLegendRow(colors.legendImage, translatedString(label), QStringLiteral("0.0%"),
                                  GraphLabels::toolTipTextColor(), panel);
    };
    m_user = row(GraphColors::kBlue, "User");
    m_system = row(GraphColors::kRed, serverPlatform() == kPrivilegedPlatform ? "Privileged" : "System");
    std::vector<GraphLegendRow*> rows{m_system, m_user};
    if (m_nice) {
        m_niceRow = row(GraphColors::kPurple, "Nice");
        rows.insert(rows.begin(), m_niceRow);
    }
    // The top of the stack is the top row.
    panel->addLegendRows(rows, 65);
}

void CPUGraph::updateToolTip(int point) {
    const std::span<const double> shares = model().normalized(point);
    // A place the sample does not have counts as 0.
    const auto share = [&](size_t index) { return index < shares.size() ? shares[index] : 0.0; };
    m_user->setValueText(percentText(share(0)));
    // The sums are nested, so a difference gives one share: 0.30, 0.42 and 0.45 read as 30.0%,
    // 12.0% and 3.0%.
    m_system->setValueText(percentText(share(1) - share(0)));
    // Without a third sum the difference would be negative; the row then shows 0.0%.
    if (m_niceRow)
        m_niceRow->setValueText(percentText(std::max(0.0, share(2) - share(1))));
}
