// The images of the server list: row icons and badges, each with a brighter twin for the selected row,
// the connecting spinner's frames and the platform icons.
#include "kit/Artwork.h"
#include "kit/ImageRegistry.h"
#include "kit/InterfaceFonts.h"

#include <QPainter>

#include <cmath>
#include <functional>

namespace Artwork {

namespace {

// Round caps and joins suit the small icons, and the cap also turns a single point into a round
// dot, which the warning sign relies on.
QPen iconPen(const QColor& colour, qreal width = 1.6) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The ink for icons of one colour. Drawings with several colours, such as the warning sign and the
// platform icons, take the selected flag instead and choose for themselves.
QColor rowInk(bool selected) {
    return selected ? Palette::white(0.95) : Palette::grey(0.62);
}

void eject(QPainter& painter, const QSizeF&, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(QPolygonF({QPointF(12, 6), QPointF(18, 13), QPointF(6, 13)}));
    painter.drawRoundedRect(QRectF(6, 15.5, 12, 2.5), 1, 1);
}

void problem(QPainter& painter, const QSizeF&, bool selected) {
    const QColor warning = QColor::fromRgbF(1.0f, 0.62f, 0.2f);
    QPainterPath triangle;
    triangle.moveTo(12, 4);
    triangle.lineTo(20.5, 19);
    triangle.lineTo(3.5, 19);
    triangle.closeSubpath();
    // On a selected row the triangle is filled with the full warning colour and the outline is
    // lighter still; otherwise the fill is darkened and the outline carries the colour.
    painter.setPen(iconPen(selected ? warning.lighter(115) : warning, 1.4));
    painter.setBrush(selected ? warning : warning.darker(160));
    painter.drawPath(triangle);
    painter.setPen(iconPen(Palette::white(0.95), 1.8));
    painter.drawLine(QPointF(12, 9), QPointF(12, 13.5));
    // With the round pen of 1.8 points this is the dot of the exclamation mark.
    painter.drawPoint(QPointF(12, 16.3));
}

void padlock(QPainter& painter, const QSizeF&, const QColor& ink) {
    painter.setPen(iconPen(ink, 1.7));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // the upper half of the ellipse. It ends at y = 9, where the two straight legs take over and
    // run down to the body at y = 11.
    painter.drawArc(QRectF(8, 4.5, 8, 9), 0, 180 * 16);
    painter.drawLine(QPointF(8, 9), QPointF(8, 11));
    painter.drawLine(QPointF(16, 9), QPointF(16, 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(6, 11, 12, 9), 2, 2);
}

// Found on the network: a point sending out two arcs.
void broadcast(QPainter& painter, const QSizeF&, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(12, 15), 2, 2);
    painter.setPen(iconPen(ink, 1.6));
    painter.setBrush(Qt::NoBrush);
    for (const qreal radius : {5.0, 9.0})
        painter.drawArc(QRectF(12 - radius, 15 - radius, 2 * radius, 2 * radius), 40 * 16, 100 * 16);
}

void deleteControl(QPainter& painter, const QSizeF&) {
    // A radius of 9 on an 18-point square gives a full circle about (16, 16); the white bar
    // crosses that centre.
    fillRounded(painter, QRectF(7, 7, 18, 18), 9, QColor::fromRgbF(0.95f, 0.28f, 0.26f),
                QColor::fromRgbF(0.78f, 0.13f, 0.12f), Palette::black(0.35));
    painter.setPen(iconPen(Palette::white(0.95), 2.2));
    painter.drawLine(QPointF(11.5, 16), QPointF(20.5, 16));
}

// Twelve spokes; the frame turns the bright one by one step of the 31 frames of a turn.
void spinner(QPainter& painter, const QSizeF& size, int frame, int frames, bool selected) {
    painter.translate(size.width() / 2, size.height() / 2);
    // Counts frames from 0. One step is 360 / 31, about 11.6 degrees clockwise, and the last frame
    // stops one step short of a full turn, so the loop runs on without a doubled frame.
    painter.rotate(360.0 * frame / frames);
    constexpr int spokes = 12;
    for (int spoke = 0; spoke < spokes; ++spoke) {
        QColor ink = selected ? Palette::white(1) : Palette::grey(0.75);
        // Opacity climbs from about 0.22 for the first spoke to 1 for the twelfth. The spokes are
        // laid clockwise, so the brightest one leads and the fainter ones trail behind it in the
        // direction of the turn.
        ink.setAlphaF(float(0.15 + 0.85 * (spoke + 1) / spokes));
        painter.setPen(iconPen(ink, 2));
        painter.drawLine(QPointF(0, -5), QPointF(0, -9));
        painter.rotate(360.0 / spokes);
    }
}

// A server: a rounded cabinet with two bays and a light, and the platform's short name on a tag.
void platformIcon(QPainter& painter, const QSizeF&, const QString& tag, bool selected) {
    const QColor body = selected ? Palette::grey(0.88) : Palette::grey(0.5);
    fillRounded(painter, QRectF(5.5, 3.5, 21, 25), 3, body.lighter(110), body.darker(115), body.darker(160));
    // Two bays, each a dark slot with a thin light line directly under it to make it look
    // recessed.
    for (const qreal y : {7.5, 13.5}) {
        painter.fillRect(QRectF(9, y, 14, 3), Palette::black(0.35));
        painter.fillRect(QRectF(9, y + 3, 14, 0.8), Palette::white(0.25));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent());
    painter.drawEllipse(QPointF(21.5, 22.5), 1.4, 1.4);
    // Without a tag the icon ends as a plain cabinet; otherwise an empty label would be painted
    // over its corner.
    if (tag.isEmpty())
        return;
    // Ends at x = 18.5, left of the light, which starts at 21.5 - 1.4 = 20.1, so the tag does not
    // hide it.
    const QRectF label(2.5, 19.5, 16, 10);
    fillRounded(painter, label, 2.5, Palette::grey(0.2), Palette::grey(0.14), Palette::black(0.5));
    painter.setPen(selected ? Palette::white(1) : Palette::grey(0.85));
    // Three letters such as SOL get size 6 and two such as LX size 7, to fit the 16-point label.
    painter.setFont(systemFontOfSize(tag.size() > 2 ? 6 : 7, QFont::Bold));
    painter.drawText(label, Qt::AlignCenter, tag);
}

// Registers one drawing twice, under the plain name and with "-sel" added, and hands it the
// matching flag. The lambda copies the drawing because the parameter may refer to a temporary
// function object that is gone once this call returns.
void addWithSelected(ImageRegistry& images, const QString& name, QSize size,
                     const std::function<void(QPainter&, const QSizeF&, bool selected)>& drawing) {
    for (const bool selected : {false, true}) {
        images.add(name + (selected ? "-sel" : ""), size,
                   [drawing, selected](QPainter& p, const QSizeF& s) { drawing(p, s, selected); });
    }
}

} // namespace

void addSidebarImages(ImageRegistry& images) {
    addWithSelected(images, "sourcelist-dark-icon-eject", {24, 24},
                    [](QPainter& p, const QSizeF& s, bool selected) { eject(p, s, rowInk(selected)); });
    // The pressed look is the same shape in the accent colour and has no selected twin.
    images.add("sourcelist-dark-icon-eject-down", {24, 24},
               [](QPainter& p, const QSizeF& s) { eject(p, s, Palette::accent()); });
    addWithSelected(images, "sourcelist-dark-icon-problem", {24, 24}, problem);
    addWithSelected(images, "sourcelist-dark-icon-passcode", {24, 24},
                    [](QPainter& p, const QSizeF& s, bool selected) { padlock(p, s, rowInk(selected)); });
    addWithSelected(images, "sourcelist-dark-icon-bonjour", {24, 24},
                    [](QPainter& p, const QSizeF& s, bool selected) { broadcast(p, s, rowInk(selected)); });
    images.add("sourcelist-light-icon-bonjour", {24, 24},
               [](QPainter& p, const QSizeF& s) { broadcast(p, s, Palette::accent()); });
    images.add("sourcelist-delete", {32, 32}, deleteControl);

    constexpr int spinnerFrames = 31;
    // Names count from 1 and drawings from 0, so "sourcelist-dark-spinner-1" is the unturned
    // frame. With the twins this makes 62 images.
    for (int frame = 1; frame <= spinnerFrames; ++frame) {
        addWithSelected(images, QStringLiteral("sourcelist-dark-spinner-%1").arg(frame), {24, 24},
                        [frame](QPainter& p, const QSizeF& s, bool selected) {
                            spinner(p, s, frame - 1, spinnerFrames, selected);
                        });
    }

    const std::pair<const char*, const char*> platforms[] = {
        {"linux", "LX"},  {"solaris", "SOL"}, {"freebsd", "BSD"},  {"pc", "PC"},    {"aix", "AIX"},
        {"netbsd", "NB"}, {"openbsd", "OB"},  {"dragonfly", "DF"}, {"generic", ""},
    };
    for (const auto& [platform, tag] : platforms) {
        // A variable of its own for the lambda to copy, since a structured binding cannot be
        // captured portably.
        const QString label = QString::fromLatin1(tag);
        addWithSelected(
            images, QStringLiteral("sourcelist-dark-icon-") + platform, {32, 32},
            [label](QPainter& p, const QSizeF& s, bool selected) { platformIcon(p, s, label, selected); });
    }
}

} // namespace Artwork
