/*
 * Computes the rectangles, label texts' patterns and instants of a history graph from the view's
 * size and storage mode, keeping no state. `ticks` decides how many intervals there are, and the
 * grid, the time label frames and the label instants divide by that same number, which keeps
 * labels under their lines. The paddings are shared in the same way, so a change to one of them
 * moves plot, grid and labels together.
 */
#include "graphs/HistoryGraphLayout.h"

#include "collectors/StorageModes.h"
#include "graphs/HistoryGraphModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace HistoryGraphLayout {

namespace {

const QColor kGridColor = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
const QColor kTickColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
const QColor kCentreColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

// Halves away from zero.
double nearest(double value) {
    return std::round(value);
}

float quarterHeight(QSizeF view) {
    return float(view.height() - kAxisHeight) * 0.25f;
}

} // namespace

// The upper edge, y + height when y points up, becomes the widget's y: in a view 345 high, y 45
// with height 300 gives 0.
QRectF toWidget(const QRectF& rect, double viewHeight) {
    return {rect.x(), viewHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QSize drawingSize(QSizeF view) {
    // A width of 601 gives 1200. Multiples of 600 give whole-pixel columns for any sample count
    // that divides 600.
    const float width = std::ceil(float(view.width()) / 600.0f) * 600.0f;
    const float height = std::ceil(float(view.height()) / 300.0f) * 300.0f;
    return {int(std::max(600.0f, width)), int(std::max(300.0f, height))};
}

int ticks(qint64 mode) {
    // Indexed by storage mode. Callers take 0 as no intervals and return before dividing by it.
    static constexpr std::array<int, StorageModes::kCount> table{0, 12, 8, 7, 10, 10, 10, 12};
    return StorageModes::isValid(mode) ? table[size_t(mode)] : 0;
}

QRectF plotArea(QSizeF view, qint64 mode, bool showLegend) {
    const QRectF bounds(QPointF(0, 0), view);
    if (mode > 0 && mode < StorageModes::kCount)
        return bounds.adjusted(kLeftPadding, kAxisHeight, -kRightPadding, 0);
    if (showLegend)
        return bounds.adjusted(0, kLegendStripHeight, 0, 0);
    return bounds;
}

std::optional<PlotScroll> plotScroll(const QRect& plot, int drawingWidth, int shift, int strip,
                                     qreal devicePixelRatio) {
    // In 64 bits, so the product cannot overflow. A drawing of 1200 shown 600 wide moves 1 pixel
    // for a shift of 2, but a shift of 1 would be half a pixel and gives none.
    const qint64 moved = qint64(shift) * plot.width();
    if (drawingWidth <= 0 || moved % drawingWidth != 0 || devicePixelRatio != std::floor(devicePixelRatio))
        return std::nullopt;
    PlotScroll scroll;
    scroll.dx = int(moved / drawingWidth);
    const double scale = double(plot.width()) / drawingWidth;
    const int stripLeft = plot.left() + int(std::floor((drawingWidth - strip - 1) * scale)) - 1;
    scroll.repaint = QRect(QPoint(std::max(stripLeft, plot.left()), plot.top()), plot.bottomRight());
    if (scroll.dx != 0)
        scroll.repaint += QRect(plot.left(), plot.top(), 1, plot.height());
    return scroll;
}

std::vector<Fill> gridFills(QSizeF view, qint64 mode, bool showLegend, bool drawCenterLine) {
    const double width = view.width();
    const double height = view.height();
    std::vector<Fill> fills;
    if (mode == 0) {
        if (drawCenterLine) {
            const double strip = showLegend ? kLegendStripHeight : 0;
            // The line is centred in the area above the legend strip: height 220 with a strip of
            // 20 puts it at 119.5, around y 120.
            fills.push_back({QRectF(0, (height - strip) * 0.5 - 0.5 + strip, width, 1), kCentreColor});
        }
        return fills;
    }
    const int t = ticks(mode);
    if (t == 0)
        return fills;
    const double step = (width - kTotalPadding) / t;
    const auto verticalLine = [&](double x) {
        fills.push_back({QRectF(x, kAxisHeight, 1, height - kAxisHeight), kGridColor});
        fills.push_back({QRectF(x, 35, 1, 10), kTickColor});
    };
    // Rounding each product instead of adding a rounded step keeps the error from growing across
    // the row.
    for (int i = 0; i < t; ++i)
        verticalLine(kLeftPadding + nearest(i * step));
    verticalLine(width - kRightPadding);
    const double q = (height - kAxisHeight) * 0.25;
    for (int r = 0; r <= 4; ++r) {
        if (r == 2 && drawCenterLine)
            fills.push_back(
                {QRectF(kLeftPadding, (height - kAxisHeight) * 0.5 + 44, width - kTotalPadding, 2),
                 kCentreColor});
        else
            fills.push_back(
                {QRectF(kLeftPadding, nearest(r * q) + kAxisHeight, width - kTotalPadding, 1), kGridColor});
    }
    // Row 4 above lands on y = height, just outside the view, so the visible top edge is drawn one
    // lower.
    fills.push_back({QRectF(kLeftPadding, height - 1, width - kTotalPadding, 1), kGridColor});
    return fills;
}

QRectF valueLabelFrame(int label, QSizeF view) {
    const float q = quarterHeight(view);
    double y = 0;
    if (label <= 0)
        y = 43;
    else if (label >= kValueLabels - 1)
        y = view.height() - 13;
    else
        y = nearest(double(float(label) * q)) + 38;
    // Inner labels sit about their grid line: at height 345, label 2 spans 188 to 204 around the
    // line at 195.
    return {10, y, 45, 16};
}

QRectF timeLabelFrame(int label, QSizeF view, qint64 mode, double labelHeight) {
    const int t = ticks(mode);
    if (t == 0 || label > t)
        return {};
    const double step = (view.width() - kTotalPadding) / t;
    const double width = std::floor(step);
    // Centred on the tick: at width 680 with 12 ticks the step is 50, so label 0 starts at 35 and
    // its middle is 60, the plot's left edge.
    return {kLeftPadding - width / 2 + label * step, 15, width, labelHeight};
}

QString timeLabelPattern(qint64 mode, bool twelveHour, double firstLabelWidth) {
    switch (mode) {
    case 1:
        if (!twelveHour)
            return QStringLiteral("H:mm");
        return firstLabelWidth >= 80 ? QStringLiteral("h:mm a") : QStringLiteral("h:mm");
    case 2:
        return twelveHour ? QStringLiteral("h:mm a") : QStringLiteral("H:mm");
    case 3:
        return twelveHour ? QStringLiteral("ccc ha") : QStringLiteral("ccc H:mm");
    default:
        return QStringLiteral("LLL d");
    }
}

double timeLabelInstant(int label, qint64 mode, double end) {
    const int t = ticks(mode);
    if (t == 0)
        return end;
    const double span =
        double(StorageModes::kSecondsPerSlot[size_t(mode)]) * HistoryGraphModel::kDrawnSamples;
    // For a span of 3600 seconds and 12 ticks, label 0 is `end` - 3600, label 1 is `end` - 3300
    // and label 12 is `end`.
    return end - span + label * span / t;
}

} // namespace HistoryGraphLayout
