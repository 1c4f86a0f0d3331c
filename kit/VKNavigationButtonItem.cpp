/*
 * Builds push buttons from a title or a kit image, and duplicates them field by field because
 * widgets have no copy constructor.
 */
#include "kit/VKNavigationButtonItem.h"

#include <QPixmap>

VKNavigationButtonItem::VKNavigationButtonItem(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {}

VKNavigationButtonItem::VKNavigationButtonItem(const KitImage& image, QWidget* parent) : QPushButton(parent) {
    // The icon is rendered at the widget's pixel ratio at construction; its size stays in points.
    setIcon(QPixmap::fromImage(image.imageForRatio(devicePixelRatioF())));
    setIconSize(image.size().toSize());
}

VKNavigationButtonItem* VKNavigationButtonItem::buttonWithTitle(const QString& title) {
    return new VKNavigationButtonItem(title);
}

VKNavigationButtonItem* VKNavigationButtonItem::copy() const {
    // Without a parent, the caller owns the result; signal connections are not carried over.
    auto* button = new VKNavigationButtonItem(text());
    button->setIcon(icon());
    button->setIconSize(iconSize());
    button->setGeometry(geometry());
    button->setEnabled(isEnabled());
    button->offset = offset;
    return button;
}
