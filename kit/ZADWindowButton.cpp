/*
 * Paints a small round window button and picks its look afresh at each paint from the button's own
 * state, its window's activation and the group's pointer flag. paintEvent asks discColor for the
 * fill, then showsSign whether drawSign runs on top. The result is not cached, so a change in the
 * group's flag appears only with a repaint, which the group requests.
 */
#include "kit/ZADWindowButton.h"

#include "kit/ZADWindowControls.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

ZADWindowButton::ZADWindowButton(Kind kind, ZADWindowControls* controls)
    : QAbstractButton(controls)
    , m_kind(kind)
    , m_controls(controls) {
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    // The entries follow the order of Kind, whose value is the index; a new kind needs one here
    // and in the colours of discColor.
    static const char* const names[] = {"Close", "Minimize", "Zoom"};
    setAccessibleName(tr(names[kind]));
}

QColor ZADWindowButton::discColor() const {
    const QWidget* window = this->window();
    const bool active = window && window->isActiveWindow();
    // The pointer over the group brings the colours back even in an inactive window, while a
    // disabled button stays grey in either case.
    if (!isEnabled() || (!active && !m_controls->mouseInside()))
        return QColor::fromRgbF(0.33, 0.33, 0.34);
    static const QColor colours[] = {QColor(0xff, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e),
                                     QColor(0x28, 0xc8, 0x40)};
    const QColor colour = colours[m_kind];
    return isDown() ? colour.darker(125) : colour;
}

bool ZADWindowButton::showsSign() const {
    return m_controls->mouseInside() && isEnabled();
}

void ZADWindowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor colour = discColor();
    painter.setPen(QPen(colour.darker(140), 0.5));
    painter.setBrush(colour);
    // The inset is half the pen's width of 0.5, so the outline's outer edge falls on the disc's
    // edge: 12 wide for a button of 14.
    painter.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
    if (showsSign())
        drawSign(painter, disc);
}

void ZADWindowButton::drawSign(QPainter& painter, const QRectF& disc) const {
    const QPointF c = disc.center();
    const qreal r = disc.width() * 0.25;
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Close:
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case Minimize:
        painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
        break;
    case Zoom:
        // The modifier is read while painting, so pressing or releasing Alt changes the sign at
        // the next repaint.
        if (QApplication::keyboardModifiers() & Qt::AltModifier) {
            painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
            painter.drawLine(c + QPointF(0, -r - 0.5), c + QPointF(0, r + 0.5));
        } else {
            // Two corners pointing apart: full screen.
            QPainterPath arrows;
            // With a disc 12 wide, r is 3 and a is 3.6; the short ends reach 1.26 past the centre,
            // which leaves a diagonal gap between the two triangles.
            const qreal a = r + 0.6;
            arrows.moveTo(c + QPointF(-a, -a));
            arrows.lineTo(c + QPointF(a * 0.35, -a));
            arrows.lineTo(c + QPointF(-a, a * 0.35));
            arrows.closeSubpath();
            arrows.moveTo(c + QPointF(a, a));
            arrows.lineTo(c + QPointF(-a * 0.35, a));
            arrows.lineTo(c + QPointF(a, -a * 0.35));
            arrows.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            painter.drawPath(arrows);
        }
        break;
    }
}
