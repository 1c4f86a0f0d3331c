/*
 * Paints the image named window-about over the widget's whole rectangle.
 */
#include "kit/AboutBackground.h"

#include "kit/KitImage.h"

#include <QPainter>

void AboutBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KitImage::named("window-about").drawInRect(painter, rect());
}
