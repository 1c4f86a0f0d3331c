#pragma once

#include "kit/KitImage.h"

#include <QWidget>

class NSLabel;

// A row of a graph's hover panel: a legend swatch, a name and a value at the right edge, in the panel's grey.
class ToolTipLegendRow : public QWidget {
    Q_OBJECT

public:
    // A 300 by 15 row showing "0.0%" until it is given a value.
    ToolTipLegendRow(const QString& legendImage, const QString& label, QWidget* parent = nullptr);

    NSLabel* label() const { return m_label; }
    NSLabel* value() const { return m_value; }
    void setValueText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();

    KitImage m_legend;
    NSLabel* m_label;
    NSLabel* m_value;
};
