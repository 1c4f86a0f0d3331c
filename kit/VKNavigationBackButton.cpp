/*
 * Sets up a 44 by 44 button with its two images; drawing and clicks are inherited.
 */
#include "kit/VKNavigationBackButton.h"

VKNavigationBackButton::VKNavigationBackButton(QWidget* parent) : VNKButton(parent) {
    setGeometry(0, 0, 44, 44);
    setImage(KitImage::named("navbar-icon-back"));
    setAlternateImage(KitImage::named("navbar-icon-back-down"));
}
