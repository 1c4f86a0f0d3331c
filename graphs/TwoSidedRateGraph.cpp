/*
 * Scales two rates separately and shows their peaks as text. calculatePeak stores the highest mean
 * of each slot in the model's peaks, and dragLegends turns these into the strip's texts in live
 * mode and the axis texts in the history modes. Peaks, colours and hover rows are indexed by slot,
 * but m_legendRows by position, left then right, so the two must not be mixed. updateToolTip uses
 * the hover rows unchecked and needs loadToolTip to have run.
 */
#include "graphs/TwoSidedRateGraph.h"

#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphLayout.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"
#include "kit/ValueFormat.h"
#include "platform/Translations.h"

#include <algorithm>

namespace {

constexpr int kVisibleSamples = 150;
// The live legend strip: two rows of equal width, 5 points from the sides and the bottom, 10 apart.
constexpr int kLegendInset = 5;
constexpr int kLegendGap = 10;
constexpr int kLegendRowHeight = 15;

const GraphColors::Pair& colorsOf(int slot) {
    return slot == 0 ? GraphColors::kBlue : GraphColors::kRed;
}

GraphSeries side(int slot, bool top) {
    GraphSeries series;
    // One slot number serves as index, value key and tracking index, so a series keeps its own
    // values and colour in whichever half it is drawn.
    series.index = slot;
    series.keys = {slot};
    series.trackingIndex = slot;
    if (top) {
        series.top = true;
    } else {
        series.bottom = true;
        series.flip = false;
    }
    GraphColors::paint(series, colorsOf(slot));
    return series;
}

} // namespace

TwoSidedRateGraph::TwoSidedRateGraph(int sampleValueCount, Sides sides, QWidget* parent)
    : HistoryGraph(sampleValueCount, kVisibleSamples, parent)
    , m_sides(sides) {}

void TwoSidedRateGraph::configure() {
    HistoryGraphConfig config;
    // bottomSlot is 1 minus topSlot, so topSlot has to be 0 or 1. With 1, the blue slot 0 hangs
    // down and the red slot 1 rises.
    config.graphs = {side(bottomSlot(), false), side(topSlot(), true)};
    config.dynamicPeak = true;
    config.individualPeaks = true;
    config.drawCenterLine = true;
    setConfig(std::move(config));
}

void TwoSidedRateGraph::setStorageMode(qint64 mode) {
    // The mode is set before the rows are touched, so that shouldShowLegend answers for the new
    // one. The rows are null until loadLegends has run.
    HistoryGraph::setStorageMode(mode);
    // The strip is the live mode's: in a history mode the time labels stand there.
    for (GraphLegendRow* row : m_legendRows)
        if (row)
            row->setVisible(shouldShowLegend());
}

bool TwoSidedRateGraph::calculatePeak() {
    HistoryGraphModel& model = mutableModel();
    // Both peaks start from 0, so negative means cannot pull a scale below it.
    std::array<double, 2> highest{};
    for (int p = 0; p < model.visibleSamples(); ++p) {
        const qint64 count = model.point(p).count;
        if (count == 0)
            continue;
        const std::span<const double> values = model.values(p);
        // Sums become means before they are compared: 300 over 3 samples counts as 100, less than
        // a single sample of 120.
        for (size_t slot = 0; slot < highest.size(); ++slot)
            highest[slot] = std::max(highest[slot], values[slot] / double(count));
    }
    bool changed = false;
    // The peaks are stored for both slots even once a change is known; only the comparison is cut
    // short.
    for (size_t slot = 0; slot < highest.size(); ++slot) {
        changed = changed || model.peaks[slot] != highest[slot];
        model.peaks[slot] = highest[slot];
    }
    // The shared peak only rises here. With peaks of 80 and 50 a value of 60 becomes 80, and it
    // stays 80 when both later fall to 20.
    if (m_sides.raisesPeak) {
        for (size_t slot = 0; slot < highest.size(); ++slot) {
            if (model.peaks[slot] > model.peak) {
                model.peak = model.peaks[slot];
                changed = true;
            }
        }
    }
    return changed;
}

void TwoSidedRateGraph::loadLegends() {
    // The top series comes first and so gets the left row. The rows start at a rate of 0 until
    // dragLegends fills in the peaks.
    const int sides[] = {topSlot(), bottomSlot()};
    for (size_t i = 0; i < m_legendRows.size(); ++i) {
        const int slot = sides[i];
        const char* label = m_sides.legendLabels[size_t(slot)];
        m_legendRows[i] = new GraphLegendRow(
            colorsOf(slot).legendImage, m_sides.translatedLegends ? translatedString(label) : QString(label),
            legendText(0), Qt::white, this);
        m_legendRows[i]->show();
    }
    placeLegendRows();
}

void TwoSidedRateGraph::placeLegendRows() {
    // A resize can arrive before the rows exist. They are made as a pair, so checking the first
    // covers both.
    if (!m_legendRows[0])
        return;
    // A width of 300 gives rows of (300 - 10 - 10) / 2 = 140 at x 5 and 155, the right one ending
    // at 295. Below a width of 20 the rows shrink to nothing instead of going negative.
    const int rowWidth = std::max(0, (width() - 2 * kLegendInset - kLegendGap) / 2);
    const int y = height() - kLegendInset - kLegendRowHeight;
    m_legendRows[0]->setGeometry(kLegendInset, y, rowWidth, kLegendRowHeight);
    m_legendRows[1]->setGeometry(kLegendInset + rowWidth + kLegendGap, y, rowWidth, kLegendRowHeight);
}

void TwoSidedRateGraph::resizeEvent(QResizeEvent* event) {
    HistoryGraph::resizeEvent(event);
    placeLegendRows();
}

void TwoSidedRateGraph::dragLegends(QPainter&) {
    const auto& peaks = model().peaks;
    const double top = peaks[size_t(topSlot())];
    const double bottom = peaks[size_t(bottomSlot())];
    if (shouldShowLegend() && m_legendRows[0]) {
        m_legendRows[0]->setValueText(legendText(top));
        m_legendRows[1]->setValueText(legendText(bottom));
    }
    // Only history modes label the axis. Peaks of 40 below and 100 above give 40, 20, 0, 50, 100
    // from the bottom up: both halves count away from the middle with positive values.
    if (storageMode() <= 0)
        return;
    // Bottom to top: the bottom series' peak at the lower edge, 0 in the middle, the top series' peak above.
    const double axis[HistoryGraphLayout::kValueLabels] = {bottom, bottom / 2, 0, top / 2, top};
    for (int label = 0; label < HistoryGraphLayout::kValueLabels; ++label) {
        const QString text = legendText(axis[label]);
        if (NSLabel* value = valueLabel(label); value && value->text() != text)
            value->setText(text);
    }
}

void TwoSidedRateGraph::loadToolTip() {
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    // The rows are stored by slot but added to the panel with the top series first.
    for (const int slot : {topSlot(), bottomSlot()})
        m_toolTipRows[size_t(slot)] = new GraphLegendRow(
            colorsOf(slot).legendImage, translatedString(m_sides.toolTipLabels[size_t(slot)]), formatRate(0),
            GraphLabels::toolTipTextColor(), panel);
    panel->addLegendRows({m_toolTipRows[size_t(topSlot())], m_toolTipRows[size_t(bottomSlot())]}, 90);
}

void TwoSidedRateGraph::updateToolTip(int point) {
    // The panel shows the mean over the point's samples, or 0 without any, through formatRate; the
    // legends and axis use the subclass's legendText.
    const qint64 count = model().point(point).count;
    const std::span<const double> sums = model().sums(point);
    for (size_t slot = 0; slot < m_toolTipRows.size(); ++slot)
        m_toolTipRows[slot]->setValueText(formatRate(count > 0 ? sums[slot] / double(count) : 0));
}
