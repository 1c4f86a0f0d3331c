/*
 * Fills the widget's whole rectangle with one of three field images, chosen from the dark and
 * error flags at each paint.
 */
#include "kit/InputFieldBackground.h"

#include "kit/VNKImage.h"

#include <QPainter>

const char* InputFieldBackground::imageName(bool dark, bool error) {
    if (dark)
        return "input22-dark";
    return error ? "input-error" : "input";
}

void InputFieldBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    VNKImage::horizontal(KitImage::named(imageName(m_dark, m_error)), 21).drawInRect(painter, rect());
}
