/*
 * Draws a button's stretched image and then its one-line title on top, clipped to the frame's
 * width.
 */
#include "kit/StretchableButtonCell.h"

#include "kit/AttributedString.h"
#include "kit/VNKImage.h"

#include <QPainter>

namespace {

constexpr int capWidth = 20;
// The title's top below the top of the frame.
constexpr qreal titleTop = 11;

} // namespace

void StretchableButtonCell::drawInterior(QPainter& painter, const QRectF& frame, const KitImage& image,
                                         const QString& title, const QFont& font) {
    VNKImage::horizontal(image, capWidth).drawInRect(painter, frame);
    if (!m_textColor.isValid())
        m_textColor = Qt::white;
    const AttributedString text(title, font, m_textColor, TextAlignment::Center);
    // The line is placed by its baseline: an ascent of 12 in a frame at y 0 gives 23.
    text.drawLine(painter, QPointF(frame.x(), frame.y() + titleTop + text.ascent()), frame.width(),
                  LineBreakMode::Clip);
}
