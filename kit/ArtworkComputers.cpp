// The computer icons of the model table: plain shapes of each kind of computer, in light metal or white.
#include "kit/Artwork.h"
#include "kit/ImageRegistry.h"

#include <QPainter>

namespace Artwork {

namespace {

enum class Shape { Laptop, ThinLaptop, AllInOne, Mini, Tower, Cylinder, Rack, Phone, Tablet };

void screen(QPainter& painter, const QRectF& rect) {
    QLinearGradient glass(rect.topLeft(), rect.bottomRight());
    glass.setColorAt(0, QColor::fromRgbF(0.1f, 0.25f, 0.38f));
    glass.setColorAt(1, QColor::fromRgbF(0.05f, 0.1f, 0.16f));
    painter.fillRect(rect, glass);
    // A faint white layer over the top 45 percent makes the reflection, so it has to follow the
    // glass. On a screen 12 high it covers 5.4.
    painter.fillRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height() * 0.45), Palette::white(0.06));
}

// Draws one icon in fixed coordinates for a 32 by 32 canvas. Parts are painted back to front, the
// body before its screen or openings, so reordering calls would hide details.
void computer(QPainter& painter, Shape shape, const QColor& metal) {
    // A factor of 170 divides the brightness by 1.7, so a metal of 0.74 gets an edge of about
    // 0.44.
    const QColor edge = metal.darker(170);
    switch (shape) {
    case Shape::Laptop:
    case Shape::ThinLaptop: {
        // Despite its name this sets the height of the base, not of the lid: 3 for the thin laptop
        // and 3.5 for the other.
        const qreal lid = shape == Shape::ThinLaptop ? 0.5 : 1;
        fillRounded(painter, QRectF(5.5, 6.5, 21, 15), 1.5, metal.lighter(105), metal.darker(110), edge);
        screen(painter, QRectF(7, 8, 18, 12));
        fillRounded(painter, QRectF(2.5, 21.5, 27, 2.5 + lid), 1.2, metal.lighter(110), metal.darker(125),
                    edge);
        break;
    }
    case Shape::AllInOne:
        fillRounded(painter, QRectF(4.5, 4.5, 23, 18), 2, metal.lighter(105), metal.darker(108), edge);
        // The screen ends at 18.5 and the body at 22.5, which leaves a strip of metal 4 high below
        // the screen.
        screen(painter, QRectF(6, 6, 20, 12.5));
        painter.fillRect(QRectF(13, 22.5, 6, 4), metal.darker(115));
        // The foot starts at 26, half a point above the end of the stand, and is drawn later so
        // that it covers the join.
        fillRounded(painter, QRectF(10.5, 26, 11, 2), 1, metal, metal.darker(120), edge);
        break;
    case Shape::Mini:
        fillRounded(painter, QRectF(4.5, 12.5, 23, 8), 3, metal.lighter(108), metal.darker(118), edge);
        painter.fillRect(QRectF(8, 19, 16, 1), Palette::black(0.25));
        // Without this the small light would get an outline in whatever pen the painter holds.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::white(0.8));
        painter.drawEllipse(QPointF(24, 16.5), 0.8, 0.8);
        break;
    case Shape::Tower:
        fillRounded(painter, QRectF(8.5, 3.5, 15, 25), 2, metal.lighter(108), metal.darker(115), edge);
        // Ten slots, from 6 to 25.8 in steps of 2.2. The last one ends at 26.8, inside the body's
        // lower edge at 28.5.
        for (qreal y = 6; y < 26; y += 2.2)
            painter.fillRect(QRectF(10.5, y, 11, 1), Palette::black(0.18));
        break;
    case Shape::Cylinder:
        // The radius is half the width of 11, which rounds both ends into half circles. Fill and
        // edge are fixed dark greys here, so the metal passed in has no effect on this shape.
        fillRounded(painter, QRectF(10.5, 3.5, 11, 25), 5.5, Palette::grey(0.28), Palette::grey(0.1),
                    Palette::black(0.6));
        painter.fillRect(QRectF(12, 5.5, 8, 1.5), Palette::white(0.15));
        break;
    case Shape::Rack:
        fillRounded(painter, QRectF(2.5, 11.5, 27, 9), 1.5, metal.lighter(108), metal.darker(115), edge);
        // Four openings, at 5, 9.5, 14 and 18.5. The last ends at 22, leaving the right end of the
        // front plain.
        for (qreal x = 5; x < 22; x += 4.5)
            painter.fillRect(QRectF(x, 14, 3.5, 4), Palette::black(0.3));
        break;
    case Shape::Phone:
        // The metal shows only in the edge, for this shape and the tablet; the front stays dark.
        // The screen leaves 3 points above and 4 below.
        fillRounded(painter, QRectF(10.5, 3.5, 11, 25), 2.5, Palette::grey(0.2), Palette::grey(0.12), edge);
        screen(painter, QRectF(11.8, 6.5, 8.4, 18));
        break;
    case Shape::Tablet:
        fillRounded(painter, QRectF(6.5, 3.5, 19, 25), 2.5, Palette::grey(0.2), Palette::grey(0.12), edge);
        // Here the margins are even, 2 points above and below and 1.8 at the sides.
        screen(painter, QRectF(8.3, 5.5, 15.4, 21));
        break;
    }
}

} // namespace

void addComputerImages(ImageRegistry& images) {
    const QColor aluminium = Palette::grey(0.74);
    const QColor white = Palette::grey(0.93);
    const QColor graphite = Palette::grey(0.52);
    // Each name is the key its icon is registered under. Some names share both shape and metal and
    // so look the same, such as imac-aluminum and imac-unibody.
    const struct {
        const char* name;
        Shape shape;
        QColor metal;
    } models[] = {
        {"macbook-white", Shape::Laptop, white},
        {"macbook-unibody", Shape::Laptop, aluminium},
        {"macbook-unibody-plastic", Shape::Laptop, white},
        {"macbookair", Shape::ThinLaptop, aluminium},
        {"macbookair-unibody", Shape::ThinLaptop, aluminium},
        {"macbookpro", Shape::Laptop, graphite},
        {"macbookpro-unibody", Shape::Laptop, aluminium},
        {"macbookpro-retina-display", Shape::ThinLaptop, graphite},
        {"macmini", Shape::Mini, white},
        {"macmini-unibody", Shape::Mini, aluminium},
        {"macmini-unibody-no-optical", Shape::Mini, aluminium},
        {"imac-iSight", Shape::AllInOne, white},
        {"imac-aluminum", Shape::AllInOne, aluminium},
        {"imac-unibody", Shape::AllInOne, aluminium},
        {"macpro", Shape::Tower, aluminium},
        {"macpro-cylinder", Shape::Cylinder, graphite},
        {"xserve", Shape::Rack, aluminium},
        {"iphone", Shape::Phone, graphite},
        {"ipod", Shape::Phone, white},
        {"ipad", Shape::Tablet, graphite},
    };
    for (const auto& model : models) {
        // Shape and metal are copied and captured by value, so the drawing function does not
        // depend on this local table, which is gone once the function returns.
        const Shape shape = model.shape;
        const QColor metal = model.metal;
        images.add(model.name, {32, 32},
                   [shape, metal](QPainter& p, const QSizeF&) { computer(p, shape, metal); });
    }
}

} // namespace Artwork
