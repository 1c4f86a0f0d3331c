/*
 * Holds the pointer flag that the three buttons read while they paint. Enter and leave events both
 * go through setMouseInside, which stores the flag and then schedules a repaint of the whole
 * group, because a repaint of one button would leave the signs of the others stale.
 */
#include "kit/ZADWindowControls.h"

#include "kit/ZADWindowButton.h"

ZADWindowControls::ZADWindowControls(QWidget* parent)
    : QWidget(parent)
    , m_close(new ZADWindowButton(ZADWindowButton::Close, this))
    , m_min(new ZADWindowButton(ZADWindowButton::Minimize, this))
    , m_zoom(new ZADWindowButton(ZADWindowButton::Zoom, this)) {}

void ZADWindowControls::setMouseInside(bool inside) {
    m_mouseInside = inside;
    setNeedsDisplayForStandardWindowButtons();
}

void ZADWindowControls::setNeedsDisplayForStandardWindowButtons() {
    for (QWidget* button :
         {static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_min), static_cast<QWidget*>(m_zoom)})
        button->update();
}

void ZADWindowControls::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setMouseInside(true);
}

void ZADWindowControls::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setMouseInside(false);
}
