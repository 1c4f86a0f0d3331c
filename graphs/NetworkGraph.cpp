/*
 * Supplies the network slots, labels and rate format to TwoSidedRateGraph, which does the rest.
 * legendText decides from the two peaks whether kilobytes may be shown, and formattedBandwidth
 * picks the unit and the number of decimals.
 */
#include "graphs/NetworkGraph.h"

#include "collectors/NetworkStatCollector.h"
#include "platform/CFormat.h"

#include <cmath>

namespace {

constexpr double kMegabyte = 1048576;

const TwoSidedRateGraph::Sides kSides{
    .topSlot = 1,
    .legendLabels = {"Peak Down", "Peak Up"},
    .toolTipLabels = {"Download", "Upload"},
    .translatedLegends = false,
    .raisesPeak = true,
};

} // namespace

NetworkGraph::NetworkGraph(QWidget* parent)
    : TwoSidedRateGraph(NetworkStatCollector::kSampleCount, kSides, parent) {}

QString NetworkGraph::formattedBandwidth(double bytesPerSecond, bool allowKB, qint64 storageMode) {
    // A rate from a counter that went backwards, or no number at all, shows as nothing moving.
    const double rate = std::isfinite(bytesPerSecond) ? std::max(bytesPerSecond, 0.0) : 0.0;
    const double kb = rate / 1024;
    // 51200 bytes per second give "50.0K", and exactly 1024 KB still counts as "1024K".
    if (kb <= 1024 && (storageMode == 0 || allowKB))
        return cFormat(kb < 100 ? "%.1f%s" : "%.0f%s", kb, "K");
    // Without this, zero would fall through to the next step and read "0.0M".
    if (rate == 0 && !allowKB)
        return cFormat("%.0f%s", 0.0, "M");
    // 1536 KB give "1.5M" and 20480 KB "20M"; where K is not allowed, 512 KB give "0.5M".
    if (kb <= 1048576) {
        const double mb = kb / 1024;
        return cFormat(mb >= 10 ? "%.0f%s" : "%.1f%s", mb, "M");
    }
    if (kb <= 1073741824)
        return cFormat("%.1f%s", kb / 1048576, "G");
    return cFormat("%.1f%s", kb / 1073741824, "T");
}

QString NetworkGraph::legendText(double bytesPerSecond) const {
    const auto& peaks = model().peaks;
    // Both peaks must be below the limit, so one busy direction takes K away from both outside the
    // live mode.
    const bool allowKB = peaks[0] < kMegabyte && peaks[1] < kMegabyte;
    return formattedBandwidth(bytesPerSecond, allowKB, storageMode());
}
