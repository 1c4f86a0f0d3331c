/*
 * Sets up three load series and derives their common scale, legends and hover rows from the
 * model's points. Slot numbers 0 to 2 tie everything together: they are the series indexes, the
 * collector keys and the order of the hover rows. calculatePeak stores the scale in the model, and
 * dragLegends later turns it into text. A point holds sums over its samples, so each reader here
 * divides by the point's count to get an average.
 */
#include "graphs/LoadAverageGraph.h"

#include "collectors/LoadStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphLayout.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVisibleSamples = 150;
const QColor kFifteenMinutesStroke = QColor::fromRgbF(0.8f, 0.8f, 0.8f);

// A line of one average, drawn only in the live and one-hour modes.
GraphSeries lineSeries(int slot, const QColor& stroke) {
    GraphSeries series;
    series.index = slot;
    series.keys = {slot};
    series.strokeColor = stroke;
    // The renderer skips a series when the storage mode is above this limit, so modes 0 and 1 draw
    // the line and 2 upwards do not.
    series.storageModeLimit = 1;
    return series;
}

} // namespace

LoadAverageGraph::LoadAverageGraph(QWidget* parent)
    : HistoryGraph(LoadStatCollector::kSampleCount, kVisibleSamples, parent) {}

void LoadAverageGraph::configure() {
    HistoryGraph::configure();
    HistoryGraphConfig config;
    GraphSeries oneMinute;
    oneMinute.index = 0;
    oneMinute.keys = {0};
    GraphColors::paint(oneMinute, GraphColors::kBlue);
    // Series are painted in this order, so the two lines come out on top of the one-minute series.
    config.graphs = {oneMinute, lineSeries(1, GraphColors::kRed.stroke),
                     lineSeries(2, kFifteenMinutesStroke)};
    config.dynamicPeak = true;
    setConfig(std::move(config));
}

// Returns whether the scale differs from the one stored before.
bool LoadAverageGraph::calculatePeak() {
    HistoryGraphModel& model = mutableModel();
    // The hidden lines count too: the scale stays the same whichever series are drawn.
    double highest = 0;
    for (int p = 0; p < model.visibleSamples(); ++p) {
        const qint64 count = model.point(p).count;
        // A point without samples has no average, and dividing by its count would not give a
        // usable number.
        if (count == 0)
            continue;
        const std::span<const double> values = model.values(p);
        for (size_t slot = 0; slot < 3; ++slot)
            highest = std::max(highest, values[slot] / double(count));
    }
    const double before = model.peak;
    // Sums of 9.2 over 4 samples average 2.3 and give a peak of 3; with no samples or no load the
    // peak is 0.
    model.peak = std::ceil(highest);
    return model.peak != before;
}

void LoadAverageGraph::loadLegends() {
    m_legendField = GraphLabels::makeLiveLegendField(this);
}

void LoadAverageGraph::dragLegends(QPainter&) {
    const double peak = model().peak;
    if (shouldShowLegend() && m_legendField) {
        const QString text = translatedString("Peak Load: %@").replace("%@", cFormat("%.0f", peak));
        // The text is compared first so that an unchanged label is not set again on every drawing.
        if (m_legendField->text() != text)
            m_legendField->setText(text);
    }
    // Mode 0 has no scale labels to fill in; the peak legend above is all it updates.
    if (storageMode() <= 0)
        return;
    for (int label = 0; label < HistoryGraphLayout::kValueLabels; ++label) {
        // Labels climb in quarters of the peak from zero: with a peak of 2, label 1 reads 0.5 and
        // label 2 reads 1.0.
        const QString text = cFormat("%.1f", peak * 0.25 * label);
        if (NSLabel* value = valueLabel(label); value && value->text() != text)
            value->setText(text);
    }
}

void LoadAverageGraph::loadToolTip() {
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    const char* const labels[] = {"1 min", "5 min", "15 min"};
    for (size_t row = 0; row < m_toolTipRows.size(); ++row)
        m_toolTipRows[row] = new GraphLegendRow({}, translatedString(labels[row]), QStringLiteral("0"),
                                                GraphLabels::toolTipTextColor(), panel);
    panel->addLegendRows({m_toolTipRows.begin(), m_toolTipRows.end()}, 65);
}

void LoadAverageGraph::updateToolTip(int point) {
    const std::span<const double> values = model().values(point);
    // At least 1, so that hovering a point without samples does not divide by zero.
    const double count = std::max<double>(1, double(model().point(point).count));
    for (size_t row = 0; row < m_toolTipRows.size(); ++row)
        m_toolTipRows[row]->setValueText(cFormat("%.1f", values[row] / count));
}
