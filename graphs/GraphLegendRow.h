#pragma once

#include "kit/KitImage.h"

#include <QWidget>

class NSLabel;

// A legend row of a graph (in its hover panel, or under a live graph): a swatch, a name, and a value at the
// right edge as wide as its text. Without a swatch image the row is a plain text row: the name starts at
// the row's left edge.
class GraphLegendRow : public QWidget {
    Q_OBJECT

public:
    // A 300 by 15 row showing the value text until it is given another, both texts in the colour.
    GraphLegendRow(const QString& legendImage, const QString& label, const QString& value,
                   const QColor& textColor, QWidget* parent = nullptr);

    NSLabel* label() const { return m_label; }
    NSLabel* value() const { return m_value; }
    void setValueText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();

    KitImage m_legend;
    int m_labelX;
    NSLabel* m_label;
    NSLabel* m_value;
};
