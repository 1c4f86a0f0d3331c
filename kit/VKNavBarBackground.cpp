/*
 * Draws one named kit image, looked up once at construction, across the widget's current bounds at
 * every paint.
 */
#include "kit/VKNavBarBackground.h"

#include <QPainter>

VKNavBarBackground::VKNavBarBackground(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_image(KitImage::named("navbar-background")) {
    setGeometry(frame);
}

void VKNavBarBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_image.drawInRect(painter, rect());
}
