/*
 * Turns a pointer position into a dot and a tool-tip rectangle, without keeping state between
 * calls. `place` tests the pointer against the series' areas, finds the column, reads the tracked
 * value of the matching point and converts it to a height for the dot, beside which the panel is
 * then fitted. It reads the model's normalized values as they stand, so these must be up to date
 * before the call.
 */
#include "graphs/HistoryGraphHover.h"

#include <algorithm>
#include <cmath>

namespace HistoryGraphHover {

namespace {

constexpr double kDotSize = 8;
constexpr double kPanelGap = 18;

// A negative index asks for the largest normalized value of the point, not below 0; an index past
// the row gives 0.
double trackedValue(const HistoryGraphModel& model, int point, qint64 trackingIndex) {
    const std::span<const double> normalized = model.normalized(point);
    double value = 0;
    if (trackingIndex >= 0) {
        if (trackingIndex < qint64(normalized.size()))
            value = normalized[size_t(trackingIndex)];
    } else {
        for (double v : normalized)
            value = std::max(value, v);
    }
    return std::isfinite(value) ? value : 0;
}

QRectF panelFrame(const QRectF& dot, double x, bool bottom, QSizeF view, QSizeF panel) {
    const double w = panel.width();
    const double h = panel.height();
    double ty = dot.y() + kPanelGap;
    double tx = x - w / 2;
    // Once the panel is pushed against the view's edge it could cover the dot, so it moves
    // sideways: in a view 600 wide, x 500 and a panel of 100 would reach 618, so it goes left to
    // 382.
    const auto beside = [&] { return x + kPanelGap + w > view.width() ? x - kPanelGap - w : x + kPanelGap; };
    if (bottom) {
        ty = dot.y() - kPanelGap - h;
        if (ty < 0) {
            ty = 0;
            tx = beside();
        }
    } else if (ty + h > view.height()) {
        ty = view.height() - h;
        tx = beside();
    }
    if (tx + w > view.width())
        tx = view.width() - w;
    // The left edge is corrected last, so a panel wider than the view starts at 0.
    if (tx < 0)
        tx = 0;
    return {std::floor(tx), ty, w, h};
}

} // namespace

std::optional<int> columnAt(double x, const QRectF& area, int visibleSamples) {
    const float width = float(area.width()) / float(visibleSamples);
    if (!(width > 0))
        return std::nullopt;
    const int guess = int(std::floor((x - area.x()) / width));
    // The guess divides in double while the edges are floats, so at a border it can be one column
    // off; the neighbours are tried too.
    for (int j = std::max(0, guess - 1); j <= std::min(visibleSamples - 1, guess + 1); ++j) {
        const float left = float(area.x()) + float(j) * width;
        if (left <= x && x < left + width)
            return j;
    }
    return std::nullopt;
}

QRectF seriesArea(const QRectF& plotArea, const GraphSeries& series) {
    // For a height of 155 the half is 77: a top series gets the upper 77, a bottom series the
    // lower 75, leaving a gap of 2.
    const int half = int(std::floor(plotArea.height() * 0.5));
    if (series.top)
        return {plotArea.x(), plotArea.y() + half, plotArea.width(), double(half)};
    if (series.bottom)
        return {plotArea.x(), plotArea.y(), plotArea.width(), double(half - 2)};
    return plotArea;
}

std::optional<Placement> place(const HistoryGraphModel& model, qint64 defaultTrackingIndex, QPointF pointer,
                               const QRectF& plotArea, QSizeF view, QSizeF panel) {
    std::optional<Placement> placement;
    const int visible = model.visibleSamples();
    const float columnWidth = float(plotArea.width()) / float(visible);
    for (const GraphSeries& series : model.config().graphs) {
        const QRectF area = seriesArea(plotArea, series);
        if (!area.contains(pointer))
            continue;
        const std::optional<int> column = columnAt(pointer.x(), plotArea, visible);
        if (!column)
            continue;
        const int point = visible - 1 - *column;
        if (model.point(point).empty)
            continue;
        const double value = trackedValue(model, point, series.trackingIndex.value_or(defaultTrackingIndex));
        const double height = std::floor(value * area.height());
        // Bottom series hang from the top of their area. With y 45, height 100 and value 0.25 the
        // dot lies at 112, for other series at 70.
        double y = series.bottom ? area.y() + area.height() - height - kDotSize : area.y() + height;
        y = std::min(y, view.height() - kDotSize);
        const double x = double(float(plotArea.x()) + float(*column) * columnWidth);
        const QRectF dot(x - kDotSize / 2, y, kDotSize, kDotSize);
        placement = Placement{point, dot, panelFrame(dot, x, series.bottom, view, panel)};
    }
    return placement;
}

} // namespace HistoryGraphHover
