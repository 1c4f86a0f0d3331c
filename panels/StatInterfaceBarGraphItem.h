#pragma once

#include <QPointer>
#include <QWidget>

// A panel row that holds one bar gauge, as wide as the row.
class StatInterfaceBarGraphItem : public QWidget {
    Q_OBJECT
public:
    explicit StatInterfaceBarGraphItem(QWidget* parent = nullptr);

    QWidget* graph() const { return m_graph; }
    // Takes the bar as a child.
    void setGraph(QWidget* graph);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_graph;
};
