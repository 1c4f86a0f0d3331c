#pragma once

#include <QRectF>

class QPainter;

// The dark rounded track under the bar gauges, which also clips their fills.
namespace GaugeBackground {

void fillAndClip(QPainter& painter, const QRectF& bounds);

} // namespace GaugeBackground
