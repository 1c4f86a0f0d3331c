/*
 * Drives widgets with synthetic left-button mouse events and draws them into images for the kit
 * tests. A click is three events sent in turn through sendMouse, and the widget overload of
 * savePicture ends in the image overload, which writes the PNG.
 */
#include "KitTestSupport.h"

#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace KitTestSupport {

void sendMouse(QWidget* widget, int type, QPointF position) {
    const auto eventType = QEvent::Type(type);
    // A release reports no button as still held; a press or a move reports the left one.
    const Qt::MouseButtons buttons = eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, position, widget->mapToGlobal(position), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPointF press, QPointF release) {
    sendMouse(widget, QEvent::MouseButtonPress, press);
    // The pointer moves before the release, so a widget that tracks it sees it leave first.
    sendMouse(widget, QEvent::MouseMove, release);
    sendMouse(widget, QEvent::MouseButtonRelease, release);
}

QImage render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void savePicture(const QImage& image, const QString& name) {
    image.save(TestSupport::picturePath("kit/" + name + ".png"));
}

} // namespace KitTestSupport

namespace KitTestSupport {

void savePicture(QWidget* widget, const QString& name) {
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor::fromRgbF(0.121f, 0.121f, 0.121f));
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    savePicture(image, name);
}

} // namespace KitTestSupport
