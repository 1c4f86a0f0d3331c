/*
 * Lays out and paints one legend row. The two texts are child labels, while the swatch is painted
 * by the row itself. A changed value text or a resize leads to layoutLabels(), which measures the
 * value first and gives the name what remains.
 */
#include "graphs/GraphLegendRow.h"

#include "graphs/GraphLabels.h"
#include "kit/NSLabel.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kSwatch = 10;
constexpr int kLabelX = 14;
constexpr int kGap = 10;

} // namespace

GraphLegendRow::GraphLegendRow(const QString& legendImage, const QString& label, const QString& value,
                               const QColor& textColor, QWidget* parent)
    : QWidget(parent)
    , m_legend(legendImage.isEmpty() ? KitImage() : KitImage::named(legendImage))
    , m_labelX(legendImage.isEmpty() ? 0 : kLabelX)
    , m_label(GraphLabels::makeLabel(label, TextAlignment::Left, this))
    , m_value(GraphLabels::makeSemiboldLabel(value, TextAlignment::Right, this)) {
    m_label->setTextColor(textColor);
    m_value->setTextColor(textColor);
    resize(300, 15);
}

void GraphLegendRow::setValueText(const QString& text) {
    if (m_value->text() == text)
        return;
    m_value->setText(text);
    layoutLabels();
}

void GraphLegendRow::layoutLabels() {
    // Rounded up so that a fractional text width is not cut. With a swatch, a row 300 wide and a
    // value 40 wide, the value starts at 260 and the name gets 300 - 40 - 10 - 14 = 236, ending 10
    // before it.
    const int valueWidth = int(std::ceil(m_value->sizeWithAttributes().width()));
    m_value->setGeometry(width() - valueWidth, 0, valueWidth, height());
    m_label->setGeometry(m_labelX, 0, std::max(0, width() - valueWidth - kGap - m_labelX), height());
}

void GraphLegendRow::resizeEvent(QResizeEvent*) {
    layoutLabels();
}

void GraphLegendRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_legend.drawInRect(painter, QRectF(0, (height() - kSwatch) / 2.0, kSwatch, kSwatch));
}
