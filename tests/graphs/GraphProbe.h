#pragma once

#include "graphs/HistoryGraph.h"
#include "kit/NSLabel.h"

#include <QApplication>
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

// The pointer moves to a position in the widget.
inline void moveTo(QWidget& widget, QPointF position) {
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

} // namespace GraphProbe
