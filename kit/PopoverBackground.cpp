/*
 * Paints the popover's panel, one nine-part image stretched over the whole widget.
 */
#include "kit/PopoverBackground.h"

#include "kit/VNKImage.h"

#include <QPainter>

void PopoverBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    VNKImage::ninePart(KitImage::named("popover-no-arrow"), 159, 30).drawInRect(painter, rect());
}
