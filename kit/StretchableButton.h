#pragma once

#include "kit/KitImage.h"
#include "kit/StretchableButtonCell.h"

#include <QAbstractButton>

// A push button drawn from a stretchable image: the alternate image while pressed.
class StretchableButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit StretchableButton(QWidget* parent = nullptr);

    // Kept for the owner; the cell has a text colour of its own.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    StretchableButtonCell& cell() { return m_cell; }

    KitImage image() const { return m_image; }
    void setImage(const KitImage& image);
    KitImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const KitImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_textColor;
    StretchableButtonCell m_cell;
    KitImage m_image;
    KitImage m_alternateImage;
};
