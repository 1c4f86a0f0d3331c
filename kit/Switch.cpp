#include "kit/Switch.h"

#include "kit/KitImage.h"
#include "kit/NSViewColored.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal handleY = 5;
constexpr qreal handleSize = 32;

qreal progressAt(qreal handleX) {
    return (handleX - Switch::offX) / (Switch::onX - Switch::offX);
}

} // namespace

Switch::Appearance Switch::appearanceAt(qreal handleX, bool alternate) {
    const qreal t = progressAt(handleX);
    const qreal rotation = (1 - t) * 179;
    if (alternate)
        return {1, 0, 1, rotation};
    return {t, 1 - t, t, rotation};
}

bool Switch::stateAfterRelease(bool moved, qreal handleX) {
    const int x = int(handleX);
    return moved ? x >= 15 : x < 15;
}

Switch::Switch(QWidget* parent) : QWidget(parent) {
    // Wide enough for the whole track, which the view does not clip away.
    resize(62, 44);
    m_animation.setDuration(animationMilliseconds);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownHandleX = value.toReal();
        update();
    });
    // The handle is built at x 0 and placed at once, so a new switch shows off without moving.
    setOn(false, false);
}

UserDefaults& Switch::defaults() const {
    return m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
}

void Switch::setOn(bool on, bool animated) {
    m_on = on;
    moveHandle(on ? onX : offX, animated);
}

void Switch::moveHandle(qreal x, bool animated) {
    m_handleX = x;
    m_animation.stop();
    if (animated && m_shownHandleX != x) {
        m_animation.setStartValue(m_shownHandleX);
        m_animation.setEndValue(x);
        m_animation.start();
    } else {
        m_shownHandleX = x;
        update();
    }
}

void Switch::setKey(const QString& key) {
    m_key = key;
    setOn(defaults().boolForKey(key), true);
}

void Switch::setAlternate(bool alternate) {
    m_alternate = alternate;
    update();
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance look = appearanceAt(m_shownHandleX, m_alternate);
    const QRectF track = flippedRect(QRectF(0, 0, 62, 42), height());
    KitImage::named("switch-background-off").drawInRect(painter, track);
    KitImage::named("switch-background-on").drawInRect(painter, track, look.onTrackOpacity);

    const QRectF handle = flippedRect(QRectF(m_shownHandleX, handleY, handleSize, handleSize), height());
    KitImage::named("switch-handle").drawInRect(painter, handle);
    if (!m_alternate)
        KitImage::named("switch-handle-dot").drawInRect(painter, handle, look.dotOpacity);
    painter.save();
    painter.translate(handle.center());
    // Turned about the handle's centre; the view's y axis points up, so a positive turn is counter-clockwise.
    painter.rotate(-look.tickRotation);
    painter.translate(-handle.center());
    KitImage::named(m_alternate ? "switch-handle-arrow" : "switch-handle-tick")
        .drawInRect(painter, handle, look.tickOpacity);
    painter.restore();
}

void Switch::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_moved = false;
    m_touchPoint = event->position();
    m_handleTouchOrigin = m_handleX;
}

void Switch::mouseMoveEvent(QMouseEvent* event) {
    // A move in any direction makes the press a drag, which ends where the handle is, not toggled; a move
    // event at the very point of the press is no drag.
    if (!(event->buttons() & Qt::LeftButton) || (!m_moved && event->position() == m_touchPoint))
        return;
    m_moved = true;
    const float x = float(event->position().x() - m_touchPoint.x() + m_handleTouchOrigin);
    moveHandle(std::clamp<qreal>(x, offX, onX), false);
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool on = stateAfterRelease(m_moved, m_handleX);
    setOn(on, true);
    if (m_key.isEmpty())
        return;
    defaults().setObject(on, m_key);
    if (!m_notification.isEmpty())
        (m_notificationCenter ? *m_notificationCenter : NotificationCenter::defaultCenter())
            .postNotificationName(m_notification);
}
