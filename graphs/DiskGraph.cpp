#include "graphs/DiskGraph.h"

#include "collectors/DisksStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphToolTip.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <algorithm>

namespace {

constexpr int kUsedSlot = 0;
constexpr int kSizeSlot = 2;

} // namespace

DiskGraph::DiskGraph(QWidget* parent)
    : HistoryGraph(DisksStatCollector::kSampleCount, kSampleCount, parent) {}

void DiskGraph::configure() {
    GraphSeries used;
    used.index = 0;
    used.keys = {kUsedSlot};
    // A volume that reports no size is drawn against a size of 1 byte, not divided by 0.
    used.peakIndex = kSizeSlot;
    GraphColors::paint(used, GraphColors::kBlue);
    HistoryGraphConfig config;
    config.graphs.push_back(used);
    setConfig(std::move(config));
}

void DiskGraph::loadToolTip() {
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    m_used = new GraphLegendRow(GraphColors::kBlue.legendImage, translatedString("Used"),
                                QStringLiteral("0.0%"), GraphLabels::toolTipTextColor(), panel);
    panel->addLegendRows({m_used}, 65);
}

void DiskGraph::updateToolTip(int point) {
    // The share as drawn: each sample's used space over the larger of 1 and its size, so that a size of 0
    // shows no infinite share.
    const double share = model().values(point)[0] / double(std::max<qint64>(1, model().point(point).count));
    m_used->setValueText(cFormat("%.1f%%", share * 100));
}
