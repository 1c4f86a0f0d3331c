/*
 * Keeps one graph stretched over the whole view, replacing and deleting the old one in setGraph
 * and passing on each resize.
 */
#include "graphs/StatInterfaceGraphItem.h"

#include "graphs/HistoryGraph.h"

StatInterfaceGraphItem::StatInterfaceGraphItem(QWidget* parent) : NSViewColored(parent) {}

void StatInterfaceGraphItem::setGraph(HistoryGraph* graph) {
    // Setting the same graph again must not delete it.
    if (m_graph && m_graph != graph)
        delete m_graph;
    m_graph = graph;
    if (!graph)
        return;
    graph->setParent(this);
    graph->setGeometry(rect());
    graph->show();
}

void StatInterfaceGraphItem::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    if (m_graph)
        m_graph->setGeometry(rect());
}
