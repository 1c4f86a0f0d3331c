#pragma once

#include <QWidget>

#include <vector>

class GraphLegendRow;
class NSLabel;

// The hover panel of a history graph: a light rounded box with the hovered point's date and time, under
// which each graph class adds its own rows. Every row spans the panel less 10 points at each side.
class HistoryGraphToolTip : public QWidget {
    Q_OBJECT

public:
    explicit HistoryGraphToolTip(QWidget* parent = nullptr);

    NSLabel* dateLabel() const { return m_dateLabel; }
    NSLabel* timeLabel() const { return m_timeLabel; }
    // Places the row `top` points below the panel's top edge.
    void addRow(QWidget* row, int top);
    // Adds the legend rows under the date and time, top to bottom, and fits the panel to them: room for the
    // widest name, its swatch and a value `valueWidth` wide, at least 120 and at most `maxWidth`.
    void addLegendRows(const std::vector<GraphLegendRow*>& rows, int valueWidth,
                       int maxWidth = QWIDGETSIZE_MAX);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QWidget* view;
        int top;
    };
    void layoutRows();

    NSLabel* m_dateLabel;
    NSLabel* m_timeLabel;
    std::vector<Row> m_rows;
};
