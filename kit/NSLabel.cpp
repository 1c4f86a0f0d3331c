/*
 * Measures and paints one plain or attributed text. Both the size reported to layouts and the
 * painting start from the text that shownText picks and the rectangle that drawingRect measures
 * and keeps. Setters that affect the measurement drop that rectangle through
 * invalidateIntrinsicContentSize. With the largest size in use, a text change measures at once,
 * and the reported size grows only when the text is wider than before.
 */
#include "kit/NSLabel.h"

#include "kit/InterfaceFonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

NSLabel::NSLabel(QWidget* parent)
    : QWidget(parent)
    , m_font(defaultFont())
    , m_textColor(defaultTextColor())
    , m_backgroundColor(Qt::transparent) {}

QFont NSLabel::defaultFont() {
    return systemFontOfSize(12);
}

QColor NSLabel::defaultTextColor() {
    return Qt::black;
}

QColor NSLabel::defaultBackgroundColor() {
    return QGuiApplication::palette().color(QPalette::Window);
}

void NSLabel::setText(const QString& text) {
    // Panels set every value after every reply: one that did not change is not drawn again.
    if (m_attributedText.isEmpty() && text == m_text)
        return;
    m_text = text;
    m_attributedText = {};
    textChanged();
}

void NSLabel::setAttributedText(const AttributedString& text) {
    m_attributedText = text;
    m_text.clear();
    textChanged();
}

void NSLabel::textChanged() {
    if (m_useLargestSize) {
        // The kept rectangle belongs to the previous text, so it is dropped before measuring.
        m_drawingRect = {};
        const QSizeF size = drawingRect().size();
        // Width alone decides: after widths of 40, 55 and 50 the largest size stays the one
        // measured at 55.
        if (size.width() > m_largestSize.width()) {
            m_largestSize = size;
            invalidateIntrinsicContentSize();
            // The parent is told after the new size is stored, so its layout already reads the
            // grown size.
            if (auto* receiver = dynamic_cast<LabelLayoutReceiver*>(parentWidget());
                receiver && m_notifySuperview)
                receiver->layoutView();
        }
    }
    update();
}

void NSLabel::setFont(const std::optional<QFont>& font) {
    m_font = font.value_or(defaultFont());
    invalidateIntrinsicContentSize();
    update();
}

void NSLabel::setTextColor(const QColor& color) {
    const QColor textColor = color.isValid() ? color : defaultTextColor();
    if (textColor == m_textColor)
        return;
    m_textColor = textColor;
    update();
}

void NSLabel::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color.isValid() ? color : defaultBackgroundColor();
    update();
}

void NSLabel::setAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    invalidateIntrinsicContentSize();
    update();
}

void NSLabel::setLineBreakMode(LineBreakMode mode) {
    m_lineBreakMode = mode;
    invalidateIntrinsicContentSize();
    update();
}

AttributedString NSLabel::shownText() const {
    // An attributed text brings its own attributes; the label's font, colour and alignment apply
    // to plain text only.
    if (!m_attributedText.isEmpty())
        return m_attributedText;
    if (m_text.isNull())
        return {};
    return AttributedString(m_text, m_font, m_textColor, m_alignment);
}

QRectF NSLabel::drawingRect() const {
    // An empty rectangle means not measured yet, so an empty text is looked at again on each call.
    if (!m_drawingRect.isEmpty())
        return m_drawingRect;
    const AttributedString text = shownText();
    if (text.isEmpty())
        return {};
    if (m_numberOfLines == 0) {
        const QSizeF size = text.wrappedSize(m_preferredMaxLayoutWidth);
        m_drawingRect = QRectF(0, 0, std::ceil(size.width()), std::ceil(size.height()));
    } else {
        // The y holds the baseline's height above the bottom, not a top edge. A descent of 2.3,
        // width of 40.2 and line height of 14.1 give (0, 3, 41, 15).
        m_drawingRect =
            QRectF(0, std::ceil(text.descent()), std::ceil(text.width()), std::ceil(text.lineHeight()));
    }
    return m_drawingRect;
}

QSizeF NSLabel::sizeWithAttributes() const {
    const AttributedString text = shownText();
    return {text.width(), text.lineHeight()};
}

void NSLabel::sizeToFit() {
    resize(drawingRect().size().toSize());
}

QSizeF NSLabel::intrinsicContentSize() const {
    return m_useLargestSize ? m_largestSize : drawingRect().size();
}

void NSLabel::invalidateIntrinsicContentSize() {
    m_drawingRect = {};
    updateGeometry();
}

qreal NSLabel::baselineOffsetFromBottom() const {
    return drawingRect().y();
}

bool NSLabel::isOpaque() const {
    return m_backgroundColor.alphaF() == 1.0;
}

QSize NSLabel::sizeHint() const {
    return intrinsicContentSize().toSize();
}

void NSLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    const AttributedString text = shownText();
    const QRectF measured = drawingRect();
    if (m_numberOfLines == 0) {
        text.drawWrapped(painter, QRectF(measured.x(), 0, width(), height()), false);
    } else {
        // Qt's y runs downwards: in a view 20 high, an offset of 3 puts the baseline at y 17.
        const QPointF baseline(measured.x(), height() - measured.y());
        text.drawLine(painter, baseline, width() - measured.x(), m_lineBreakMode);
    }
}
