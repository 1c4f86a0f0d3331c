#pragma once

#include "kit/VNKButton.h"

#include <QPoint>

// The back arrow of a navigation bar, 44 points square: pressed, it shows its pressed image while the
// pointer is over it, and a click that ends over it performs its tap action.
class VKNavigationBackButton : public VNKButton {
public:
    explicit VKNavigationBackButton(QWidget* parent = nullptr);

    QPoint offset;
};
