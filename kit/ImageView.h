#pragma once

#include "kit/KitImage.h"

#include <QWidget>

// A view that shows one image, scaled down to fit and centred, never scaled up.
class ImageView : public QWidget {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    KitImage image() const { return m_image; }
    void setImage(const KitImage& image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

protected:
    // The image painted next time, without asking for a repaint.
    void replaceImage(const KitImage& image) { m_image = image; }
    void paintEvent(QPaintEvent* event) override;

private:
    KitImage m_image;
    bool m_highlighted = false;
};
