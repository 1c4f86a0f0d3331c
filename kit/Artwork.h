#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class ImageRegistry;
class QPainter;

// The program's own drawings of its named images, in one quiet dark language: near-black pages and tiles,
// one blue accent, soft gradients, hairline edges, rounded corners. Each family adds its images.
namespace Artwork {

void addAll(ImageRegistry& images);

void addGraphImages(ImageRegistry& images);
void addControlImages(ImageRegistry& images);
void addWindowImages(ImageRegistry& images);
void addSidebarImages(ImageRegistry& images);
void addComputerImages(ImageRegistry& images);

// The palette every drawing takes its colours from.
namespace Palette {
QColor page();
QColor tile();
QColor accent();
QColor white(qreal alpha);
QColor black(qreal alpha);
QColor grey(qreal level, qreal alpha = 1.0);
// The legend and bar colours by name: blue, red, purple, orange, yellow, green, darkgrey, lightgrey.
QColor series(const char* name);
} // namespace Palette

// A rectangle with rounded corners, filled top to bottom from one colour to the other, with a hairline
// edge when the edge colour is valid.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& edge = {});
// A one-point line of light along the top inside edge of a rounded rectangle.
void topHighlight(QPainter& painter, const QRectF& rect, qreal radius, const QColor& light);

} // namespace Artwork
