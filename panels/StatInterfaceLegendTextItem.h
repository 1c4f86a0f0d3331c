#pragma once

#include "kit/ImageView.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"

#include <QPointer>

// One row of a panel: a legend swatch, a label and a value at the right edge, as wide as its widest text
// so far. The row lays itself out again when it changes size or its value grows.
class StatInterfaceLegendTextItem : public NSViewColored, public LabelLayoutReceiver {
    Q_OBJECT
public:
    explicit StatInterfaceLegendTextItem(QWidget* parent = nullptr);

    ImageView* legend() const { return m_legend; }
    void setLegend(ImageView* legend);
    NSLabel* label() const { return m_label; }
    void setLabel(NSLabel* label);
    NSLabel* value() const { return m_value; }
    void setValue(NSLabel* value);
    NSLabel* value2() const { return m_value2; }
    void setValue2(NSLabel* value);

    // The value at the right edge, as wide as it wants; the label in what is left, 10 points before it.
    void layoutView() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Where the label starts: after the swatch.
    virtual int labelX() const { return 14; }

private:
    QPointer<ImageView> m_legend;
    QPointer<NSLabel> m_label;
    QPointer<NSLabel> m_value;
    QPointer<NSLabel> m_value2;
};
