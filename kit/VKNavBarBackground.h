#pragma once

#include "kit/KitImage.h"

#include <QWidget>

// The background of a navigation bar: its image stretched over the whole view.
class VKNavBarBackground : public QWidget {
public:
    explicit VKNavBarBackground(const QRect& frame = {}, QWidget* parent = nullptr);

    // Kept for the bar's owner; the image shows either way.
    bool hideBackground = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitImage m_image;
};
