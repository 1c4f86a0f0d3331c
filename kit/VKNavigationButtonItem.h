#pragma once

#include "kit/KitImage.h"

#include <QPoint>
#include <QPushButton>

// A push button for a navigation bar, with a title or an image.
class VKNavigationButtonItem : public QPushButton {
public:
    explicit VKNavigationButtonItem(const QString& title = {}, QWidget* parent = nullptr);
    explicit VKNavigationButtonItem(const KitImage& image, QWidget* parent = nullptr);

    // A button with the title; no action is attached to it.
    static VKNavigationButtonItem* buttonWithTitle(const QString& title);

    // Where the bar places the button, from its usual place.
    QPoint offset;

    // Another button like this one: title, image, frame, offset and enabled state; without a parent.
    VKNavigationButtonItem* copy() const;
};
