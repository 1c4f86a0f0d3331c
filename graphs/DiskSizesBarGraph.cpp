/*
 * Paints a drive's partitions as overlapping bars that all start at the left edge. The longest
 * comes first and each later one covers its left part, leaving one partition's strip visible, so
 * the bars must be painted in the order segments returns them.
 */
#include "graphs/DiskSizesBarGraph.h"

#include "graphs/GaugeBackground.h"
#include "kit/KitImage.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr const char* kSegmentImages[] = {"stats-bar-yellow", "stats-bar-purple", "stats-bar-orange",
                                          "stats-bar-red",    "stats-bar-green",  "stats-bar-blue"};

double countedSize(double size) {
    return std::isfinite(size) && size > 0 ? size : 0;
}

double sumOf(const std::vector<double>& sizes) {
    double sum = 0;
    for (double size : sizes)
        sum += countedSize(size);
    return sum;
}

} // namespace

DiskSizesBarGraph::DiskSizesBarGraph(QWidget* parent) : QWidget(parent) {}

std::vector<DiskSizesBarGraph::Segment> DiskSizesBarGraph::segments(const std::vector<double>& sizes,
                                                                    double viewWidth) {
    std::vector<Segment> bars;
    const double total = sumOf(sizes);
    // Finite sizes can still add up to infinity, which would make the widths NaN.
    if (!(total > 0) || !std::isfinite(total))
        return bars;
    const int width = int(viewWidth);
    double remaining = total;
    size_t k = 0;
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size, ++k) {
        // Sizes 10, 20 and 70 on 200 points give yellow 200, purple 60 and orange 20. Past the
        // sixth no bar is added, so the blue one spans the rest.
        if (k < std::size(kSegmentImages))
            bars.push_back({kSegmentImages[k], remaining / total * width});
        remaining -= countedSize(*size);
    }
    return bars;
}

void DiskSizesBarGraph::paintEvent(QPaintEvent*) {
    totalSize = sumOf(data);
    QPainter painter(this);
    GaugeBackground::fillAndClip(painter, rect());
    for (const Segment& segment : segments(data, width()))
        KitImage::named(QString::fromLatin1(segment.image))
            .drawInRect(painter, QRectF(0, 0, segment.width, height()));
}
