/*
 * Draws a gauge as a track with one fill over it, the fill's width being worked out apart from the
 * painting.
 */
#include "graphs/BarGraph.h"

#include "graphs/GaugeBackground.h"
#include "kit/KitImage.h"

#include <QPainter>

#include <cmath>

BarGraph::BarGraph(QWidget* parent) : QWidget(parent) {}

int BarGraph::fillWidth(double percentage, double viewWidth) {
    if (!std::isfinite(percentage) || percentage <= 0)
        return 0;
    const int width = int(viewWidth);
    // Rounded down: half of 101 gives 50, while 0.001 of 200 gives 0, which the next line lifts to
    // 1.
    const int fill = int(std::floor(std::min(percentage, 1.0) * width));
    return std::max(fill, 1);
}

void BarGraph::paintEvent(QPaintEvent*) {
    if (percentage > 1)
        percentage = 1;
    QPainter painter(this);
    GaugeBackground::fillAndClip(painter, rect());
    const QRectF fill(0, 0, fillWidth(percentage, width()), height());
    if (fill.width() <= 0)
        return;
    if (color.isValid())
        painter.fillRect(fill, color);
    else
        KitImage::named(QStringLiteral("stats-bar-blue")).drawInRect(painter, fill);
}
