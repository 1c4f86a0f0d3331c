/*
 * Paints a gauge's track and leaves the painter clipped to it.
 */
#include "graphs/GaugeBackground.h"

#include <QPainter>
#include <QPainterPath>

namespace GaugeBackground {

void fillAndClip(QPainter& painter, const QRectF& bounds) {
    QPainterPath track;
    track.addRoundedRect(bounds, 1, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(track, QColor::fromRgbF(0.078f, 0.078f, 0.078f));
    // Still set on return, so the caller's fill keeps the rounded corners.
    painter.setClipPath(track);
}

} // namespace GaugeBackground
