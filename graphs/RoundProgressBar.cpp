#include "graphs/RoundProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kTrackColor = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
const QColor kValueColor = QColor::fromRgbF(0.3f, 0.68f, 1.0f);

// An arc counter-clockwise in y-up coordinates, continuing the path.
void arc(QPainterPath& path, QPointF centre, double radius, double start, double end) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The path's own angles run the other way round in y-up coordinates.
    path.arcTo(box, -start, -(end - start));
}

QPointF pointAt(QPointF centre, double radius, double degrees) {
    const double radians = degrees * M_PI / 180;
    return {centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians)};
}

} // namespace

RoundProgressBar::RoundProgressBar(QWidget* parent) : QWidget(parent) {}

QPainterPath RoundProgressBar::segmentWithStart(float start, float end) const {
    const float r = float(width()) * 0.5f;
    const QPointF centre(r, r);
    const double inner = double(r) - double(thickness);
    QPainterPath path(pointAt(centre, r, start));
    arc(path, centre, r, start, end);
    if (inner <= 0) {
        // Too narrow for a hole: a sector rather than a chord across the ring.
        path.lineTo(centre);
        path.closeSubpath();
        return path;
    }
    path.lineTo(pointAt(centre, inner, end));
    arc(path, centre, inner, end, start);
    path.closeSubpath();
    return path;
}

void RoundProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // The ring's own coordinates: y up, then turned so that angle 0 is at the top (or the left for the half
    // ring) and angles grow clockwise.
    painter.translate(0, h);
    painter.scale(1, -1);
    if (half) {
        painter.setClipRect(QRectF(0, h * 0.5, w, h * 0.5));
    } else {
        painter.translate(w * 0.5, h * 0.5);
        painter.rotate(-90);
        painter.translate(-w * 0.5, -h * 0.5);
    }
    painter.translate(w, 0);
    painter.scale(-1, 1);
    painter.fillPath(segmentWithStart(0, 360), kTrackColor);
    const double p = std::isfinite(percentage) ? std::clamp(percentage, 0.0, 1.0) : 0.0;
    if (p > 0)
        painter.fillPath(segmentWithStart(0, float(p * (half ? 180 : 360))), kValueColor);
}
