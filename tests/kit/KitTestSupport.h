#pragma once

#include <QImage>
#include <QPointF>
#include <QString>

class QWidget;

namespace KitTestSupport {

// Sends a mouse event of that type with the left button through the application, so that an ignored
// event goes on to the parent as a real one would.
void sendMouse(QWidget* widget, int type, QPointF position);
// Presses and releases at the points.
void click(QWidget* widget, QPointF press, QPointF release);

// The widget rendered at a device pixel ratio of 1, on a transparent canvas.
QImage render(QWidget* widget);
// Saves the picture under the build tree's "pictures/kit", for looking at.
void savePicture(const QImage& image, const QString& name);
// Saves the widget drawn at twice its size on the page colour, for looking at.
void savePicture(QWidget* widget, const QString& name);

} // namespace KitTestSupport
