// The images of the history graphs and gauges: legend swatches, bar fills, range tabs, the live mark.
#include "kit/Artwork.h"
#include "kit/ImageRegistry.h"

#include <QPainter>

namespace Artwork {

namespace {

// Half a point of inset puts the one-point edge wholly inside the image. The highlight is inset by
// another half, with its radius cut from 2.5 to 2 to stay parallel to the edge.
void swatch(QPainter& painter, const QSizeF& size, const QColor& colour) {
    const QRectF square = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, square, 2.5, colour.lighter(112), colour.darker(115), colour.darker(160));
    topHighlight(painter, square.adjusted(0.5, 0.5, -0.5, 0), 2, Palette::white(0.22));
}

// Fills the image to its borders with square corners and passes no edge colour, unlike a swatch.
// The light row on top is painted last, over the gradient.
void barFill(QPainter& painter, const QSizeF& size, const QColor& colour) {
    const QRectF bar(QPointF(0, 0), size);
    fillRounded(painter, bar, 0, colour.lighter(108), colour.darker(125));
    painter.fillRect(QRectF(0, 0, size.width(), 1), Palette::white(0.18));
}

// A range tab on the dark graph box: a soft raised shape; pressed is darker, selected lighter with an
// accent bar along its foot.
void rangeTab(QPainter& painter, const QSizeF& size, qreal level, bool selected) {
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    // The shades are offsets from one level, so a single number moves the whole tab. At 0.15 the
    // fill runs from 0.175 down to 0.14 and the edge is 0.21, lighter than the fill. The level
    // must not drop below 0.01.
    fillRounded(painter, shape, 5, Palette::grey(level + 0.025), Palette::grey(level - 0.01),
                Palette::grey(level + 0.06));
    topHighlight(painter, shape.adjusted(1, 1, -1, 0), 4, Palette::white(selected ? 0.10 : 0.05));
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        painter.drawRoundedRect(QRectF(7, size.height() - 4, size.width() - 14, 2), 1, 1);
    }
}

// Three layers about one centre, widest first so that the halo does not cover the rest. The halo's
// radius of 8 leaves one point free in the 18-point image.
void liveMark(QPainter& painter, const QSizeF& size) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    QColor halo = Palette::accent();
    halo.setAlphaF(0.22f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 8, 8);
    painter.setPen(QPen(Palette::accent(), 1.5));
    // Without this the ring would be filled with the halo's colour again and darken or tint the
    // gap around the dot.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 5.5, 5.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent());
    painter.drawEllipse(centre, 2.5, 2.5);
}

} // namespace

// Colours are looked up once, during registration, and copied into the drawings, so a drawing does
// not need the name any more.
void addGraphImages(ImageRegistry& images) {
    for (const char* name : {"blue", "red", "purple", "orange", "yellow", "green", "darkgrey", "lightgrey"}) {
        const QColor colour = Palette::series(name);
        images.add(QStringLiteral("stats-label-") + name, {10, 10},
                   [colour](QPainter& painter, const QSizeF& size) { swatch(painter, size, colour); });
    }
    // The two greys have swatches but no bar fill; a series drawn as bars in grey would need its
    // name added here.
    for (const char* name : {"blue", "red", "purple", "orange", "yellow", "green"}) {
        const QColor colour = Palette::series(name);
        images.add(QStringLiteral("stats-bar-") + name, {10, 10},
                   [colour](QPainter& painter, const QSizeF& size) { barFill(painter, size, colour); });
    }
    // The level tells the states apart: 0.15 at rest, 0.11 pressed, 0.21 selected.
    images.add("stats-dark-tab", {44, 29}, [](QPainter& p, const QSizeF& s) { rangeTab(p, s, 0.15, false); });
    images.add("stats-dark-tab-down", {44, 29},
               [](QPainter& p, const QSizeF& s) { rangeTab(p, s, 0.11, false); });
    images.add("stats-dark-tab-selected", {44, 29},
               [](QPainter& p, const QSizeF& s) { rangeTab(p, s, 0.21, true); });
    images.add("stats-icon-now", {18, 18}, liveMark);
}

} // namespace Artwork
