#pragma once

#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphLayout.h"
#include "kit/NSLabel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>

// What a test reads of a graph and how it points at it.
namespace GraphProbe {

// The texts of the value labels at the left of a history graph, bottom to top.
inline QStringList axisTexts(const HistoryGraph& graph) {
    QStringList texts;
    for (NSLabel* label : graph.findChildren<NSLabel*>(Qt::FindDirectChildrenOnly))
        if (label->alignment() == TextAlignment::Right)
            texts << label->text();
    return texts;
}

// Where the graph shows its series, in its own widget coordinates.
inline QRect plotRect(const HistoryGraph& graph) {
    const QRectF area =
        HistoryGraphLayout::plotArea(graph.size(), graph.storageMode(), graph.shouldShowLegend());
    return HistoryGraphLayout::toWidget(area, graph.height()).toRect();
}

// The share of the columns of the rectangle whose pixel in row y is of the kind: how much of a row a
// series covers.
template <typename Kind> double shareOfColumns(const QImage& image, const QRect& columns, int y, Kind kind) {
    int matching = 0;
    for (int x = columns.left(); x <= columns.right(); ++x)
        matching += kind(image.pixelColor(x, y)) ? 1 : 0;
    return double(matching) / columns.width();
}

// A series' fill or its stroke, told apart from the dark background and grid.
inline bool bluish(const QColor& color) {
    return color.blue() > color.red() + 60;
}
inline bool reddish(const QColor& color) {
    return color.red() > color.blue() + 60;
}

// The pointer moves to a position in the widget.
inline void moveTo(QWidget& widget, QPointF position) {
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

} // namespace GraphProbe
