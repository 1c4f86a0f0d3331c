/*
 * Fills a view with its background colour through the palette and turns mouse clicks into an
 * action. The view's own rectangles may run upwards from its bottom, and toQt turns them over for
 * painting.
 */
#include "kit/NSViewColored.h"

#include <QMouseEvent>

NSViewColored::NSViewColored(QWidget* parent) : QWidget(parent) {
    // The background is filled before the view paints, as a layer's colour lies under its content.
    setAutoFillBackground(true);
    setBackgroundColor(Qt::transparent);
}

NSViewColored::~NSViewColored() {
    m_action = {};
}

void NSViewColored::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    update();
}

void NSViewColored::setImage(const KitImage& image) {
    m_image = image;
    update();
}

QRectF NSViewColored::toQt(const QRectF& rect) const {
    return isFlipped() ? rect : flippedRect(rect, height());
}

void NSViewColored::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes Qt send the release here as well, where the action runs.
    if (m_blockClicks || !m_action.isNull())
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void NSViewColored::mouseReleaseEvent(QMouseEvent* event) {
    // Blocking comes first, so a blocked view does not perform its action.
    if (m_blockClicks) {
        event->accept();
    } else if (!m_action.isNull()) {
        event->accept();
        m_action.performAction();
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

QRectF flippedRect(const QRectF& rect, qreal containerHeight) {
    // In a container 100 high, a rectangle at y 10 and 20 high lands at y 70.
    return QRectF(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height());
}
