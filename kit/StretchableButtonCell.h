#pragma once

#include "kit/KitImage.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// How a stretchable button draws: its image for the state, stretched with caps of 20 points, and its
// title centred in the text colour, white unless one was given.
class StretchableButtonCell {
public:
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }

    // The frame is in the button's coordinates, which run downwards from its top.
    void drawInterior(QPainter& painter, const QRectF& frame, const KitImage& image, const QString& title,
                      const QFont& font);

private:
    QColor m_textColor;
};
