// The images of the kit's controls: the switch, the two segmented controls, text field backgrounds, dark
// buttons, the popover and the tool window's tabs.
#include "kit/Artwork.h"
#include "kit/ImageRegistry.h"
#include "kit/InterfaceFonts.h"

#include <QPainter>
#include <QRadialGradient>

namespace Artwork {

namespace {

// One segment's image. Neighbouring segments lie 52 points apart, so two need 62 + 52 = 114 points
// and three need 166; those widths are written out by hand in addControlImages and have to follow
// any change here.
constexpr QSize halfSize(62, 42);

// A sunken track: darker at the top, as if lit from above.
void sunkenTrack(QPainter& painter, const QRectF& rect, qreal radius, const QColor& base) {
    // The base colour stays at the foot and only the top is darkened, so callers choose how light
    // a track looks by its lower edge.
    fillRounded(painter, rect, radius, base.darker(125), base, Palette::black(0.45));
    painter.save();
    painter.setPen(QPen(Palette::white(0.06), 1));
    painter.setBrush(Qt::NoBrush);
    // The light outline is half a point wider on both sides and half a point lower than the track.
    // It therefore shows mainly under the bottom edge, like light caught on the lip of a groove.
    painter.drawRoundedRect(rect.adjusted(-0.5, 0.5, 0.5, 0.5), radius, radius);
    painter.restore();
}

// A raised piece: lighter at the top, a hairline edge and a soft shadow under it.
void raisedPiece(QPainter& painter, const QRectF& rect, qreal radius, const QColor& base) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::black(0.28));
    // The same shape one point lower, painted before the body. The body then covers all but a thin
    // strip at the foot; painted afterwards it would darken the whole piece.
    painter.drawRoundedRect(rect.translated(0, 1), radius, radius);
    painter.restore();
    fillRounded(painter, rect, radius, base.lighter(118), base.darker(108), base.darker(150));
    // Inset by half a point so that the highlight runs inside the hairline edge instead of over
    // it.
    topHighlight(painter, rect.adjusted(0.5, 0.5, -0.5, 0), radius, Palette::white(0.25));
}

// Centres the text both ways in the rectangle, so callers place a label by choosing a rectangle
// around its centre. Font and pen are put back afterwards and do not leak into later drawing.
void centredText(QPainter& painter, const QRectF& rect, const QString& text, const QColor& colour, int size,
                 QFont::Weight weight = QFont::DemiBold) {
    painter.save();
    painter.setFont(systemFontOfSize(size, weight));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

// Ignores the size it is handed: the numbers fit the 62 by 42 image, with 4.5 points free at the
// sides and 7.5 above and below. The radius of 13.5 is half the height of 27, which makes the ends
// full half circles.
void switchTrack(QPainter& painter, const QSizeF&, bool on) {
    const QRectF track(4.5, 7.5, 53, 27);
    if (on)
        fillRounded(painter, track, 13.5, Palette::accent().darker(118), Palette::accent(),
                    Palette::accent().darker(160));
    else
        sunkenTrack(painter, track, 13.5, Palette::grey(0.13));
}

// Draws shadow first, then knob. The knob's centre is (16, 15) in a 32 by 32 image, and the dot,
// tick and arrow are drawn about that same point in images of the same size, so moving the knob
// means moving them too.
void switchHandle(QPainter& painter, const QSizeF&) {
    const QRectF knob(4, 3, 24, 24);
    QRadialGradient shadow(QPointF(16, 17), 14);
    // Inside the first stop a gradient keeps that stop's colour, so the shadow is even out to 0.7
    // * 14 = 9.8 points and fades from there to nothing at 14. Its centre is two points below the
    // knob's, which lets it reach y = 31 while the knob ends at 27.
    shadow.setColorAt(0.7, Palette::black(0.35));
    shadow.setColorAt(1, Palette::black(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(QPointF(16, 17), 14, 14);
    QLinearGradient body(knob.topLeft(), knob.bottomLeft());
    body.setColorAt(0, Palette::grey(0.97));
    body.setColorAt(1, Palette::grey(0.80));
    painter.setBrush(body);
    painter.setPen(QPen(Palette::grey(0.55), 0.75));
    painter.drawEllipse(knob);
}

void switchDot(QPainter& painter, const QSizeF&) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::grey(0.62));
    painter.drawEllipse(QPointF(16, 15), 3, 3);
}

// An open path, drawn with the pen alone. It counts on the painter arriving without a brush, since
// drawPath would close the tick and fill its corner with one.
void switchTick(QPainter& painter, const QSizeF&) {
    QPainterPath tick;
    tick.moveTo(11, 15.5);
    tick.lineTo(14.5, 19);
    tick.lineTo(21, 11.5);
    painter.setPen(QPen(Palette::accent(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
}

void switchArrow(QPainter& painter, const QSizeF&) {
    QPainterPath arrow;
    arrow.moveTo(10.5, 15);
    arrow.lineTo(21, 15);
    // The head is a second stroke that passes through the shaft's end at (21, 15), so its round
    // join covers the shaft's tip.
    arrow.moveTo(17, 11);
    arrow.lineTo(21, 15);
    arrow.lineTo(17, 19);
    painter.setPen(QPen(Palette::accent(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
}

// The temperature control: dim unit names on the track, the chosen one raised in blue.
void temperatureTrack(QPainter& painter, const QSizeF& size) {
    sunkenTrack(painter, QRectF(3.5, 7.5, size.width() - 7, 27), 8, Palette::grey(0.11));
    // The two rectangles overlap and have their centres at x = 31 and x = 83. A raised half has
    // its own text at x = 31, so placed at 0 or 52 it covers the dim name exactly with the bright
    // one.
    centredText(painter, QRectF(0, 7, 62, 28), QStringLiteral("°F"), Palette::white(0.35), 13);
    centredText(painter, QRectF(52, 7, 62, 28), QStringLiteral("°C"), Palette::white(0.35), 13);
}

void temperatureHalf(QPainter& painter, const QSizeF&, const QString& unit) {
    // Two points narrower than the track at its outer end: the track starts at 3.5 and the piece
    // at 5.5. With the second half at 52 the pieces span 5.5 to 56.5 and 57.5 to 108.5, which
    // leaves one point between them.
    raisedPiece(painter, QRectF(5.5, 9.5, 51, 23), 6.5, Palette::accent().darker(135));
    centredText(painter, QRectF(0, 9, 62, 24), unit, Palette::white(0.95), 13);
}

// The display-mode control: a track for two or three positions, each marked by a glyph.
void modeGlyph(QPainter& painter, const QPointF& centre, int mode, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (mode == 0) {
        painter.drawEllipse(centre, 5.5, 5.5);
        // The ends lie 3.8 * 1.414 = 5.4 points from the centre, just within the ring's radius of
        // 5.5, so the round caps merge with the ring.
        painter.drawLine(centre + QPointF(-3.8, 3.8), centre + QPointF(3.8, -3.8));
    } else {
        const qreal half = mode == 1 ? 3.5 : 6;
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), 1.5, 1.5);
    }
    painter.restore();
}

void modesTrack(QPainter& painter, const QSizeF& size, int positions) {
    sunkenTrack(painter, QRectF(3.5, 7.5, size.width() - 7, 27), 8, Palette::grey(0.11));
    // Glyph centres fall at x = 31, 83 and 135, the middle of each segment. The width has to match
    // the count: three positions need 135 + 31 = 166 points.
    for (int mode = 0; mode < positions; ++mode)
        modeGlyph(painter, QPointF(31 + 52 * mode, 21), mode, Palette::white(0.3));
}

void modeHalf(QPainter& painter, const QSizeF&, int mode) {
    raisedPiece(painter, QRectF(5.5, 9.5, 51, 23), 6.5,
                mode == 0 ? Palette::grey(0.30) : Palette::accent().darker(135));
    modeGlyph(painter, QPointF(31, 21), mode, Palette::white(0.95));
}

// Draws a sunken box whose fill is set by the grey level. The inset of 1.5 points keeps the
// outline and the light line under the track inside the image.
void field(QPainter& painter, const QSizeF& size, const QColor& edge, qreal level, qreal radius) {
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
    sunkenTrack(painter, rect, radius, Palette::grey(level));
    // An invalid colour, which is what a default QColor is, means no coloured outline. A valid one
    // is stroked along the same rectangle, over the track's own dark edge.
    if (edge.isValid()) {
        painter.setPen(QPen(edge, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, radius, radius);
    }
}

void darkButton(QPainter& painter, const QSizeF& size, bool down) {
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(0.5, 1.5, -0.5, -1.5);
    // Pressed, the button loses its shadow and highlight and its gradient turns round, from 0.13
    // at the top to 0.15 at the foot, so it reads as pushed in.
    if (down)
        fillRounded(painter, rect, 5, Palette::grey(0.13), Palette::grey(0.15), Palette::grey(0.08));
    else
        raisedPiece(painter, rect, 5, Palette::grey(0.23));
}

// A capsule 22 points high in the middle of its 32.
void darkCapsule(QPainter& painter, const QSizeF& size, bool down) {
    // With half of the one-point edge on either side the capsule covers y = 5 to 27. The radius of
    // 10.5 is half of 21. The fills are thin white rather than grey, so the background shows
    // through and sets the final shade.
    const QRectF rect(0.5, 5.5, size.width() - 1, 21);
    fillRounded(painter, rect, 10.5, Palette::white(down ? 0.05 : 0.12), Palette::white(down ? 0.04 : 0.08),
                Palette::white(down ? 0.08 : 0.16));
}

void popover(QPainter& painter, const QSizeF& size) {
    // The margins are the room for the shadow. The widest layer below grows the panel by 8 and
    // moves it down by 2, which needs 8 at the sides, 6 above and 10 below; a larger spread needs
    // larger margins or it is cut off.
    const QRectF panel = QRectF(QPointF(0, 0), size).adjusted(8, 6, -8, -10);
    painter.setPen(Qt::NoPen);
    // Eight faint layers add up to a soft shadow. At the outer rim only one of them shows, at
    // 0.045; next to the foot of the panel they all overlap, and 1 - 0.955^8 gives about 0.31. The
    // radius grows with the spread to keep the corners concentric.
    for (int spread = 8; spread >= 1; --spread) {
        painter.setBrush(Palette::black(0.045));
        painter.drawRoundedRect(panel.adjusted(-spread, -spread + 2, spread, spread + 2), 8 + spread,
                                8 + spread);
    }
    fillRounded(painter, panel, 8, Palette::grey(0.175), Palette::grey(0.155), Palette::grey(0.28));
    topHighlight(painter, panel.adjusted(1, 1, -1, 0), 7, Palette::white(0.07));
}

// The tool window's tabs: the two halves of one segmented bar, overlapping by five points.
void toolTab(QPainter& painter, const QSizeF& size, bool left, int state) {
    const QRectF bar = QRectF(QPointF(0, 0), size).adjusted(0.5, 1.5, -0.5, -1.5);
    QPainterPath shape;
    // The shape runs 12 points past the inner side, more than the corner radius of 6, so the clip
    // below cuts its rounded corners off. The tab keeps round corners on the outer side and a
    // straight edge where it meets its twin.
    shape.addRoundedRect(bar.adjusted(left ? 0 : -12, 0, left ? 12 : 0, 0), 6, 6);
    painter.save();
    painter.setClipRect(bar.adjusted(-0.5, -1, 0.5, 1));
    // State 2 is selected and the lightest, 1 is pressed and the darkest, and anything else gets
    // the resting level. The numbers are the indexes of the suffixes in addControlImages.
    const qreal level = state == 2 ? 0.27 : state == 1 ? 0.13 : 0.19;
    QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
    fill.setColorAt(0, Palette::grey(level + 0.03));
    fill.setColorAt(1, Palette::grey(level - 0.01));
    painter.setBrush(fill);
    painter.setPen(QPen(Palette::black(0.5), 1));
    painter.drawPath(shape);
    if (state == 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        // The two accent bars mirror each other: at a width of 94 the left one spans 14 to 85 and
        // the right one 9 to 80, so the wider margin is on the outer side.
        painter.drawRoundedRect(QRectF(left ? 14 : 9, size.height() - 5, size.width() - 23, 2), 1, 1);
    }
    painter.restore();
}

// The history button inside a host field: a small clock, lit while pressed.
void historyButton(QPainter& painter, const QSizeF& size, bool down) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    if (down) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::white(0.08));
        painter.drawEllipse(centre, 11, 11);
    }
    painter.setPen(QPen(down ? Palette::accent() : Palette::grey(0.55), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Clears the brush left by the pressed disc, which would otherwise tint the clock's face a
    // second time.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 6.5, 6.5);
    // One line through three points draws both hands, joined at the centre.
    painter.drawPolyline(QPolygonF({centre + QPointF(0, -4), centre, centre + QPointF(3, 2)}));
}

} // namespace

// Registers each image as a name, a size in points and a function that draws it. Drawings that
// need only painter and size are passed as they are; the others are wrapped in a lambda that fixes
// the extra arguments. The fixed coordinates above hold for the sizes given here, so change both
// together.
void addControlImages(ImageRegistry& images) {
    images.add("switch-background-off", halfSize,
               [](QPainter& p, const QSizeF& s) { switchTrack(p, s, false); });
    images.add("switch-background-on", halfSize,
               [](QPainter& p, const QSizeF& s) { switchTrack(p, s, true); });
    images.add("switch-handle", {32, 32}, switchHandle);
    images.add("switch-handle-dot", {32, 32}, switchDot);
    images.add("switch-handle-tick", {32, 32}, switchTick);
    images.add("switch-handle-arrow", {32, 32}, switchArrow);

    images.add("button-segmented", {114, 42}, temperatureTrack);
    images.add("button-segmented-f", halfSize,
               [](QPainter& p, const QSizeF& s) { temperatureHalf(p, s, "°F"); });
    images.add("button-segmented-c", halfSize,
               [](QPainter& p, const QSizeF& s) { temperatureHalf(p, s, "°C"); });

    images.add("serveroptions-background-2", {114, 42},
               [](QPainter& p, const QSizeF& s) { modesTrack(p, s, 2); });
    images.add("serveroptions-background-3", {166, 42},
               [](QPainter& p, const QSizeF& s) { modesTrack(p, s, 3); });
    images.add("serveroptions-off", halfSize, [](QPainter& p, const QSizeF& s) { modeHalf(p, s, 0); });
    images.add("serveroptions-small", halfSize, [](QPainter& p, const QSizeF& s) { modeHalf(p, s, 1); });
    images.add("serveroptions-large", halfSize, [](QPainter& p, const QSizeF& s) { modeHalf(p, s, 2); });

    // The empty braces make an invalid colour, so this field has no coloured outline.
    images.add("input", {44, 30}, [](QPainter& p, const QSizeF& s) { field(p, s, {}, 0.11, 5); });
    images.add("input-error", {44, 30},
               [](QPainter& p, const QSizeF& s) { field(p, s, QColor::fromRgbF(1, 0.36f, 0.36f), 0.11, 5); });
    images.add("input22-dark", {44, 22}, [](QPainter& p, const QSizeF& s) { field(p, s, {}, 0.07, 4); });

    images.add("button-dark", {44, 32}, [](QPainter& p, const QSizeF& s) { darkButton(p, s, false); });
    images.add("button-dark-down", {44, 32}, [](QPainter& p, const QSizeF& s) { darkButton(p, s, true); });
    // The capsule keeps the 44 by 32 image of the plain dark button, though it is lower.
    images.add("button-dark22", {44, 32}, [](QPainter& p, const QSizeF& s) { darkCapsule(p, s, false); });
    images.add("button-dark22-down", {44, 32}, [](QPainter& p, const QSizeF& s) { darkCapsule(p, s, true); });

    images.add("button-history", {24, 24}, [](QPainter& p, const QSizeF& s) { historyButton(p, s, false); });
    images.add("button-history-down", {24, 24},
               [](QPainter& p, const QSizeF& s) { historyButton(p, s, true); });

    images.add("popover-no-arrow", {320, 64}, popover);

    // The order has to match the states toolTab tests for: index 1 is pressed and 2 is selected.
    // Swapping two suffixes would register the wrong look under a name.
    const char* states[] = {"", "-down", "-selected"};
    for (int state = 0; state < 3; ++state) {
        // The state is captured by value, so the drawing does not depend on the loop variable
        // after the loop has moved on.
        images.add(QStringLiteral("toolbar-tab-left") + states[state], {94, 28},
                   [state](QPainter& p, const QSizeF& s) { toolTab(p, s, true, state); });
        images.add(QStringLiteral("toolbar-tab-right") + states[state], {94, 28},
                   [state](QPainter& p, const QSizeF& s) { toolTab(p, s, false, state); });
    }
}

} // namespace Artwork
