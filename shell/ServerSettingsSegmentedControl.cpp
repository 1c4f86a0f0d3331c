/*
 * Draws a control of two or three pictures and animates the change between them. Releasing the
 * mouse picks an index and performs the tap action; updateState then names the size and starts the
 * animation, which moves m_scales from the snapshot in m_from to their targets for paintEvent to
 * read. setSelectedIndex alone changes nothing on screen, so updateState has to follow it.
 */
#include "shell/ServerSettingsSegmentedControl.h"

#include "kit/KitImage.h"
#include "platform/Translations.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int positionWidth = 62;
constexpr int controlHeight = 42;
// Pictures 62 wide at steps of 52 overlap by 10. The second ends at 114 and the third at 166, the
// two widths of the control.
constexpr std::array<int, 3> positionX{0, 52, 104};
constexpr std::array<const char*, 3> positionImages{"serveroptions-off", "serveroptions-small",
                                                    "serveroptions-large"};

} // namespace

ServerSettingsSegmentedControl::ServerSettingsSegmentedControl(int width, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, controlHeight);
    setMouseTracking(true);
    m_animation.setDuration(animationMilliseconds);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        // Only the shown position is drawn at full size; any value but small and large shows off.
        const int shown = m_selectedIndex == 1 || m_selectedIndex == 2 ? m_selectedIndex : 0;
        // Going from off to small, progress 0.5 gives both pictures the scale 0.5, and progress 1
        // leaves off at 0 and small at 1.
        for (int i = 0; i < 3; ++i)
            m_scales[i] = m_from[i] + ((i == shown ? 1 : 0) - m_from[i]) * progress;
        update();
    });
}

int ServerSettingsSegmentedControl::positionAt(qreal x, int width, int segments) {
    if (segments == 3) {
        // At width 166 a third is about 55.3, so x = 55 picks 0, x = 60 picks 1 and x = 111 picks
        // 2.
        const float third = float(width) / 3.0f;
        return x > 2 * third ? 2 : x > third ? 1 : 0;
    }
    return x > width * 0.5 ? 1 : 0;
}

void ServerSettingsSegmentedControl::updateState() {
    // Off is named too: the label must not keep the size of the position chosen before.
    if (m_sizeLabel)
        m_sizeLabel->setText(translatedString(m_selectedIndex == 2   ? QStringLiteral("Large")
                                              : m_selectedIndex == 1 ? QStringLiteral("Small")
                                                                     : QStringLiteral("Off")));
    // Starts from the scales now drawn, so a click during an animation causes no jump. The stop is
    // needed because start() does nothing while the animation runs.
    m_from = m_scales;
    m_animation.stop();
    m_animation.start();
}

void ServerSettingsSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_highlighted && m_mouseInView)
        painter.setOpacity(0.8);
    // Drawing goes by the width but clicks go by m_segments, so the two must agree.
    const bool three = width() == threePositionWidth;
    KitImage::named(three ? "serveroptions-background-3" : "serveroptions-background-2")
        .drawInRect(painter, QRectF(0, 0, width(), controlHeight));
    for (int i = 0; i < (three ? 3 : 2); ++i)
        KitImage::named(positionImages[i])
            .drawScaled(painter, QRectF(positionX[i], 0, positionWidth, controlHeight), m_scales[i]);
}

void ServerSettingsSegmentedControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = true;
    update();
}

void ServerSettingsSegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    setMouseInView(rect().contains(event->position().toPoint()));
}

void ServerSettingsSegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = false;
    update();
    setMouseInView(rect().contains(event->position().toPoint()));
    if (m_enabled && m_mouseInView) {
        // Set before the action is performed, so that the action can read the new index. A release
        // outside the control keeps the old one.
        m_selectedIndex = positionAt(event->position().x(), width(), m_segments);
        m_tapaction.performAction();
    }
    updateState();
}

void ServerSettingsSegmentedControl::enterEvent(QEnterEvent*) {
    setMouseInView(true);
}

void ServerSettingsSegmentedControl::leaveEvent(QEvent*) {
    setMouseInView(false);
}

void ServerSettingsSegmentedControl::setMouseInView(bool inside) {
    if (inside == m_mouseInView)
        return;
    m_mouseInView = inside;
    // Only a pressed control looks different with the pointer inside, so otherwise no repaint is
    // needed.
    if (m_highlighted)
        update();
}
