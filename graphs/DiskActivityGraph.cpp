/*
 * Sets up the two-sided rate graph for disk traffic, giving the base class its labels and a short
 * text for rates.
 */
#include "graphs/DiskActivityGraph.h"

#include "collectors/DiskActivityStatCollector.h"
#include "platform/CFormat.h"

#include <cmath>

namespace {

const TwoSidedRateGraph::Sides kSides{
    .topSlot = 0,
    .legendLabels = {"Peak Read", "Peak Write"},
    .toolTipLabels = {"Read", "Write"},
    .translatedLegends = true,
    .raisesPeak = false,
};

} // namespace

DiskActivityGraph::DiskActivityGraph(QWidget* parent)
    : TwoSidedRateGraph(DiskActivityStatCollector::kSampleCount, kSides, parent) {}

QString DiskActivityGraph::format(double bytesPerSecond) {
    // Negative rates and those that are not finite read as "0K".
    const double rate = std::isfinite(bytesPerSecond) ? std::max(bytesPerSecond, 0.0) : 0.0;
    const double kb = rate / 1024;
    if (kb <= 1024)
        return cFormat("%.0f%s", kb, "K");
    // 1536 KB/s gives "2M". Anything just over 1024 KB/s does too, so "1M" never appears.
    if (kb <= 1048576)
        return cFormat("%.0f%s", std::ceil(kb / 1024), "M");
    if (kb <= 1073741824)
        return cFormat("%.1f%s", kb / 1048576, "G");
    return cFormat("%.2f%s", kb / 1073741824, "T");
}
