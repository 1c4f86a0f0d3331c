/*
 * Keeps one child widget stretched to the row's width, when it is set and on each resize, leaving
 * its vertical position and height alone.
 */
#include "panels/StatInterfaceBarGraphItem.h"

StatInterfaceBarGraphItem::StatInterfaceBarGraphItem(QWidget* parent) : QWidget(parent) {}

void StatInterfaceBarGraphItem::setGraph(QWidget* graph) {
    m_graph = graph;
    graph->setParent(this);
    graph->setGeometry(0, graph->y(), width(), graph->height());
}

void StatInterfaceBarGraphItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_graph)
        m_graph->setGeometry(0, m_graph->y(), width(), m_graph->height());
}
