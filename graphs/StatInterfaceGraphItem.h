#pragma once

#include "kit/NSViewColored.h"

#include <QPointer>

class HistoryGraph;

// The panel view that holds one history graph, which fills it.
class StatInterfaceGraphItem : public NSViewColored {
    Q_OBJECT

public:
    explicit StatInterfaceGraphItem(QWidget* parent = nullptr);

    HistoryGraph* graph() const { return m_graph; }
    // Takes the graph as a child; null leaves the item empty.
    void setGraph(HistoryGraph* graph);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<HistoryGraph> m_graph;
};
