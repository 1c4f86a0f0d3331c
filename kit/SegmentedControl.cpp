/*
 * Draws a two-position control and flips it on each mouse release. The selected index sets a
 * target scale of 0 or 1 for each highlight; updateState starts the animation towards these
 * targets, and each animation step stores new scales and repaints. A release also writes the index
 * to the user defaults when a key is set.
 */
#include "kit/SegmentedControl.h"

#include "kit/KitImage.h"
#include "kit/NSViewColored.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr qreal halfWidth = 62;
constexpr qreal trackHeight = 42;
// The halves overlap by 10 points: the right one runs from 52 to 114, the full width of the size
// hint.
constexpr qreal rightHalfX = 52;

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    resize(sizeHint());
    m_trackWidth = width();
    m_animation.setDuration(animationMilliseconds);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        const qreal leftTarget = m_selectedIndex == 1 ? 0 : 1;
        // Going from left to right, a progress of 0.25 gives a left scale of 0.75 and a right
        // scale of 0.25.
        m_leftScale = m_leftFrom + (leftTarget - m_leftFrom) * progress;
        m_rightScale = m_rightFrom + ((1 - leftTarget) - m_rightFrom) * progress;
        update();
    });
    updateState();
}

void SegmentedControl::updateState() {
    const qreal leftTarget = m_selectedIndex == 1 ? 0 : 1;
    // A new control already has the scales 1 and 0 for index 0, so the constructor's call starts
    // no animation.
    if (m_leftScale == leftTarget && m_rightScale == 1 - leftTarget)
        return;
    // Starting from the scales shown now lets a click during an animation turn it round without a
    // jump.
    m_leftFrom = m_leftScale;
    m_rightFrom = m_rightScale;
    m_animation.stop();
    m_animation.start();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KitImage::named("button-segmented")
        .drawInRect(painter, flippedRect(QRectF(0, 0, m_trackWidth, trackHeight), height()));
    KitImage::named("button-segmented-f")
        .drawScaled(painter, flippedRect(QRectF(0, 0, halfWidth, trackHeight), height()), m_leftScale);
    KitImage::named("button-segmented-c")
        .drawScaled(painter, flippedRect(QRectF(rightHalfX, 0, halfWidth, trackHeight), height()),
                    m_rightScale);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = true;
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = false;
    update();
    // A click anywhere flips the position, released inside or not.
    m_selectedIndex = m_selectedIndex == 1 ? 0 : 1;
    updateState();
    // Without a key, nothing is stored and no notification is posted.
    if (m_key.isEmpty())
        return;
    UserDefaults& defaults = m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
    // Written before the notification is posted, so that its observers can read the new position.
    defaults.setObject(m_selectedIndex, m_key);
    if (!m_notification.isEmpty())
        (m_notificationCenter ? *m_notificationCenter : NotificationCenter::defaultCenter())
            .postNotificationName(m_notification);
}
