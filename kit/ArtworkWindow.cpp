// The images of the main window: toolbar icons, the navigation bar, the About backdrop, the passcode dots
// and the connecting page's dish.
#include "kit/Artwork.h"
#include "kit/ImageRegistry.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace Artwork {

namespace {

using Glyph = std::function<void(QPainter&)>;

// The glyphs end in open strokes, and the round caps and joins keep those ends and corners soft at
// this size.
QPen glyphPen(const QColor& colour, qreal width = 1.6) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A toolbar icon: the glyph drawn about the centre of a 44 by 28 button; pressed, it sits on a soft plate
// and lights up.
void toolbarIcon(QPainter& painter, const QSizeF& size, const Glyph& glyph, bool down) {
    // The plate is placed from the image's top left corner, so it has to be drawn before the
    // origin moves to the centre.
    if (down)
        fillRounded(painter, QRectF(6.5, 2.5, size.width() - 13, size.height() - 5), 6, Palette::white(0.07),
                    Palette::white(0.04));
    painter.translate(size.width() / 2, size.height() / 2);
    // Pen and brush are set before the glyph runs, so a glyph inherits the colour of its state.
    // Glyphs that need a fill or another width take the colour from this pen; a fixed colour would
    // not light up when pressed.
    painter.setPen(glyphPen(down ? Palette::accent() : Palette::grey(0.68)));
    painter.setBrush(Qt::NoBrush);
    glyph(painter);
}

// A window outline of 18 by 13 points about the origin, with a divider at x = -3.5 marking off the
// narrow left column.
void sidebarGlyph(QPainter& painter) {
    painter.drawRoundedRect(QRectF(-9, -6.5, 18, 13), 2.5, 2.5);
    painter.drawLine(QPointF(-3.5, -6.5), QPointF(-3.5, 6.5));
}

void addGlyph(QPainter& painter) {
    painter.drawLine(QPointF(-6.5, 0), QPointF(6.5, 0));
    painter.drawLine(QPointF(0, -6.5), QPointF(0, 6.5));
}

void backGlyph(QPainter& painter) {
    painter.drawPolyline(QPolygonF({QPointF(3, -7), QPointF(-4, 0), QPointF(3, 7)}));
}

void traceGlyph(QPainter& painter) {
    const QPointF hops[] = {{-8, 5}, {-2, -3}, {3, 3}, {8, -5}};
    // The 4 is the number of points in the array above and has to change with it.
    painter.drawPolyline(hops, 4);
    // Fills the hop dots with the inherited colour. It is set after the line, though a polyline
    // would not be filled in either case.
    painter.setBrush(painter.pen().color());
    for (const QPointF& hop : hops)
        painter.drawEllipse(hop, 1.6, 1.6);
}

void pingGlyph(QPainter& painter) {
    painter.setBrush(painter.pen().color());
    painter.drawEllipse(QPointF(-6, 0), 1.8, 1.8);
    painter.setBrush(Qt::NoBrush);
    // The arcs are centred on the dot at x = -6 and run from -45 to 45 degrees, so they open to
    // the right. The outer one reaches x = -6 + 9.5 = 3.5.
    for (const qreal radius : {5.0, 9.5})
        painter.drawArc(QRectF(-6 - radius, -radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
}

void settingsGlyph(QPainter& painter) {
    QPainterPath gear;
    constexpr int teeth = 8;
    // Goes round in 16 steps of 22.5 degrees, alternating between a tooth at radius 8 and a gap at
    // 6.2.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal radius = i % 2 == 0 ? 8 : 6.2;
        // Each step adds two points at its own radius, 0.36 of a step before and after its middle.
        // Step 0 spans -8.1 to 8.1 degrees and step 1 starts at 14.4, so the remaining 6.3 degrees
        // form the slanting side of the tooth.
        for (const qreal edge : {-0.36, 0.36}) {
            const qreal angle = (i + edge) * M_PI / teeth;
            const QPointF point(radius * std::cos(angle), radius * std::sin(angle));
            // The very first point has to start the path; a lineTo there would draw a stray line
            // from the origin.
            if (gear.elementCount() == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
    }
    // Closed before the hub is added, which makes the circle a separate outline. No brush is set
    // by toolbarIcon, so both stay hollow.
    gear.closeSubpath();
    gear.addEllipse(QPointF(0, 0), 2.6, 2.6);
    painter.setPen(glyphPen(painter.pen().color(), 1.4));
    painter.drawPath(gear);
}

void navigationBar(QPainter& painter, const QSizeF& size) {
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, Palette::grey(0.175));
    fill.setColorAt(1, Palette::grey(0.145));
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    // The light and dark rows go on after the gradient, which would cover them otherwise. Each is
    // one point high whatever the bar's height.
    painter.fillRect(QRectF(0, 0, size.width(), 1), Palette::white(0.05));
    painter.fillRect(QRectF(0, size.height() - 1, size.width(), 1), Palette::black(0.5));
}

// Larger and heavier than the toolbar's arrow, and only its colour changes when pressed; there is
// no plate behind it.
void navigationBack(QPainter& painter, const QSizeF& size, bool down) {
    painter.translate(size.width() / 2, size.height() / 2);
    painter.setPen(glyphPen(down ? Palette::accent() : Palette::grey(0.72), 2));
    painter.drawPolyline(QPolygonF({QPointF(3.5, -8), QPointF(-4.5, 0), QPointF(3.5, 8)}));
}

// The About window's backdrop: the page colour deepening downwards, a faint blue glow behind the top, and
// the program's mark, a ring gauge partly filled.
void aboutBackdrop(QPainter& painter, const QSizeF& size) {
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, Palette::grey(0.145));
    fill.setColorAt(1, Palette::grey(0.095));
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    const QPointF centre(size.width() / 2, 82);
    QRadialGradient glow(centre, 150);
    QColor blue = Palette::accent();
    blue.setAlphaF(0.16f);
    glow.setColorAt(0, blue);
    // The glow ends in the same blue at zero opacity. Past its radius of 150 a gradient keeps its
    // last colour, so filling the whole window leaves the rest untouched and shows no rim.
    blue.setAlphaF(0);
    glow.setColorAt(1, blue);
    painter.fillRect(QRectF(QPointF(0, 0), size), glow);
    // This is the middle line of the stroke: radius 34 with a pen of 9 gives a band from 29.5 to
    // 38.5 points.
    const QRectF ring(centre.x() - 34, centre.y() - 34, 68, 68);
    painter.setPen(QPen(Palette::white(0.1), 9, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::accent(), 9, Qt::SolidLine, Qt::RoundCap));
    // Starts at the top, and the negative span runs clockwise: 250 of 360 degrees, so the gauge is
    // about 69 per cent full over the faint full ring.
    painter.drawArc(ring, 90 * 16, -250 * 16);
    painter.fillRect(QRectF(0, size.height() - 1, size.width(), 1), Palette::white(0.06));
}

void passcodeDot(QPainter& painter, const QSizeF& size, bool on) {
    const QRectF dot = QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2);
    if (on) {
        fillRounded(painter, dot, dot.width() / 2, Palette::accent().lighter(115),
                    Palette::accent().darker(115));
        return;
    }
    painter.setPen(QPen(Palette::grey(0.42), 1.5));
    painter.setBrush(Palette::white(0.03));
    // Half the pen's width of 1.5 is taken off, so the stroke's outer rim matches the filled dot.
    // Both measure 12 points across in the 16-point image, and a dot does not change size when it
    // fills.
    painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
}

// The connecting dish: a dish on a stand sending waves up and to the right, that move outwards over the
// frames of one pass and fade as they go.
void dish(QPainter& painter, const QSizeF& size, int frame, int frames) {
    // Moves the origin to the top of the stand, at (43.2, 79.2) in the 120-point image. The stand
    // is drawn first so that the bowl covers the point where its legs meet.
    painter.translate(size.width() * 0.36, size.height() * 0.66);
    painter.setPen(glyphPen(Palette::grey(0.45), 3));
    painter.drawLine(QPointF(0, 6), QPointF(-10, 30));
    painter.drawLine(QPointF(0, 6), QPointF(10, 30));
    painter.drawLine(QPointF(-16, 30), QPointF(16, 30));
    // The turn is meant for the bowl and its arm only. After the restore the waves are drawn
    // upright, still from the moved origin.
    painter.save();
    painter.rotate(-45);
    QLinearGradient bowl(-30, 0, 30, 0);
    bowl.setColorAt(0, Palette::grey(0.72));
    bowl.setColorAt(1, Palette::grey(0.42));
    painter.setBrush(bowl);
    painter.setPen(QPen(Palette::grey(0.3), 1));
    painter.drawChord(QRectF(-30, -16, 60, 32), 0, -180 * 16);
    painter.setPen(glyphPen(Palette::grey(0.6), 2));
    painter.drawLine(QPointF(0, 0), QPointF(0, -20));
    painter.setBrush(Palette::accent());
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(0, -21), 3, 3);
    painter.restore();
    const QPointF source(14.8, -14.8);
    for (int wave = 0; wave < 3; ++wave) {
        // The three waves are a third of a pass apart, and fmod wraps them back to the start. At
        // frame 10 of 20 the phases are 0.5, 0.83 and 0.17, which gives radii of 28, 40 and 16.
        const qreal phase = std::fmod(qreal(frame) / frames + wave / 3.0, 1.0);
        const qreal radius = 10 + phase * 36;
        QColor colour = Palette::accent();
        // The sine is zero at both ends of a pass and peaks at 0.9 halfway, so a wave is invisible
        // when it jumps from radius 46 back to 10.
        colour.setAlphaF(float(std::sin(phase * M_PI) * 0.9));
        painter.setPen(glyphPen(colour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(source.x() - radius, source.y() - radius, 2 * radius, 2 * radius), 10 * 16,
                        70 * 16);
    }
}

} // namespace

// Registers the window's images. Toolbar glyphs come from a table, so a new icon needs a glyph
// function and one row; it gets its resting and pressed images from the loop.
void addWindowImages(ImageRegistry& images) {
    const std::pair<const char*, Glyph> toolbar[] = {
        {"sourcelist", sidebarGlyph}, {"add", addGlyph},   {"back", backGlyph},
        {"trace", traceGlyph},        {"ping", pingGlyph}, {"settings", settingsGlyph},
    };
    for (const auto& [name, glyph] : toolbar) {
        for (const bool down : {false, true}) {
            // Captured as a copy by a name of its own: C++20 lets a lambda capture a structured binding,
            // clang 14 does not.
            images.add(QStringLiteral("toolbar-icon-") + name + (down ? "-down" : ""), {44, 28},
                       [draw = glyph, down](QPainter& p, const QSizeF& s) { toolbarIcon(p, s, draw, down); });
        }
    }
    images.add("navbar-background", {64, 42}, navigationBar);
    images.add("navbar-icon-back", {44, 44},
               [](QPainter& p, const QSizeF& s) { navigationBack(p, s, false); });
    images.add("navbar-icon-back-down", {44, 44},
               [](QPainter& p, const QSizeF& s) { navigationBack(p, s, true); });
    images.add("window-about", {420, 280}, aboutBackdrop);
    images.add("passcode-dot-on", {16, 16}, [](QPainter& p, const QSizeF& s) { passcodeDot(p, s, true); });
    images.add("passcode-dot-off", {16, 16}, [](QPainter& p, const QSizeF& s) { passcodeDot(p, s, false); });
    constexpr int dishFrames = 20;
    // Names run from 1 to 20 while the drawing gets 0 to 19. A frame 20 would look the same as
    // frame 0, so the pass repeats without a pause.
    for (int frame = 1; frame <= dishFrames; ++frame) {
        images.add(QStringLiteral("dish-anim-%1").arg(frame), {120, 120},
                   [frame](QPainter& p, const QSizeF& s) { dish(p, s, frame - 1, dishFrames); });
    }
}

} // namespace Artwork
