#pragma once

#include "graphs/HistoryGraphModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the hover dot and the tool-tip panel go for a pointer over a history graph, in the graph's own
// coordinates (origin at the bottom left, y up).
namespace HistoryGraphHover {

// The column under x among `visibleSamples` columns of the area, left to right; none outside.
std::optional<int> columnAt(double x, const QRectF& area, int visibleSamples);
// The part of the plot area that a series answers for.
QRectF seriesArea(const QRectF& plotArea, const GraphSeries& series);

struct Placement {
    // Drawn point index (0 is the newest, at the right).
    int point = 0;
    QRectF dot;
    QRectF panel;
};

// The series of the model that answer the pointer, each placing the dot and the panel; the last one decides.
// Nothing when the pointer is over no series' area or over an empty point.
std::optional<Placement> place(const HistoryGraphModel& model, qint64 defaultTrackingIndex, QPointF pointer,
                               const QRectF& plotArea, QSizeF view, QSizeF panel);

} // namespace HistoryGraphHover
