/*
 * Paints a push button through its cell, handing over the alternate image while the button is down
 * and the normal one otherwise, with the button's title and font.
 */
#include "kit/StretchableButton.h"

#include <QPainter>

StretchableButton::StretchableButton(QWidget* parent) : QAbstractButton(parent) {}

void StretchableButton::setImage(const KitImage& image) {
    m_image = image;
    update();
}

void StretchableButton::setAlternateImage(const KitImage& image) {
    m_alternateImage = image;
    update();
}

void StretchableButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_cell.drawInterior(painter, rect(), isDown() ? m_alternateImage : m_image, text(), font());
}
