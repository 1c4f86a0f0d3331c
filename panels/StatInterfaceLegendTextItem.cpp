/*
 * Places the value and the label of a legend row side by side, changing only x and width; their y
 * and height must be set elsewhere.
 */
#include "panels/StatInterfaceLegendTextItem.h"

#include "kit/ImageView.h"

#include <cmath>

StatInterfaceLegendTextItem::StatInterfaceLegendTextItem(QWidget* parent) : NSViewColored(parent) {}

void StatInterfaceLegendTextItem::setLegend(ImageView* legend) {
    m_legend = legend;
}

void StatInterfaceLegendTextItem::setLabel(NSLabel* label) {
    m_label = label;
}

void StatInterfaceLegendTextItem::setValue(NSLabel* value) {
    m_value = value;
}

void StatInterfaceLegendTextItem::setValue2(NSLabel* value) {
    m_value2 = value;
}

void StatInterfaceLegendTextItem::layoutView() {
    int valueWidth = 0;
    if (m_value) {
        // Rounded up so that a fraction of a point is not cut off: 41.2 becomes 42.
        valueWidth = static_cast<int>(std::ceil(m_value->intrinsicContentSize().width()));
        m_value->setGeometry(width() - valueWidth, m_value->y(), valueWidth, m_value->height());
    }
    if (m_label) {
        const int x = labelX();
        // In a row 200 wide with that value the label gets 200 - 42 - 10 - 14 = 134; a row too
        // narrow gives 0, not a negative width.
        m_label->setGeometry(x, m_label->y(), std::max(0, width() - valueWidth - 10 - x), m_label->height());
    }
}

void StatInterfaceLegendTextItem::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    layoutView();
}
