/*
 * Drives recorded position and opacity changes from one progress value that runs from 0 to 1.
 * Calls to move and fade record targets; runNow or start then applies them through step, and start
 * reads the starting values afresh. The records stay in the group after a run.
 */
#include "kit/ViewAnimation.h"

#include <QGraphicsOpacityEffect>

ViewAnimation::ViewAnimation(QObject* parent) : QObject(parent) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { step(value.toReal()); });
    QObject::connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        // Puts the views on their exact targets even when the easing curve does not end at 1.
        step(1.0);
        // Emptied before the call, so a completion may start the group again with a new one.
        if (auto completion = std::exchange(m_completion, {}))
            completion();
    });
}

void ViewAnimation::move(QWidget* view, const QPoint& to) {
    if (view)
        m_moves.push_back({view, view->pos(), to});
}

void ViewAnimation::fade(QWidget* view, qreal toAlpha) {
    if (view)
        m_fades.push_back({view, alpha(view), toAlpha});
}

void ViewAnimation::runNow() {
    step(1.0);
}

void ViewAnimation::start(int milliseconds, QEasingCurve curve, std::function<void()> completion) {
    // Each change starts from where its view is now.
    for (Move& move : m_moves)
        if (move.view)
            move.from = move.view->pos();
    for (Fade& fade : m_fades)
        if (fade.view)
            fade.from = alpha(fade.view);
    m_completion = std::move(completion);
    m_animation.setDuration(std::max(1, milliseconds));
    m_animation.setEasingCurve(curve);
    m_animation.start();
}

void ViewAnimation::stop() {
    // The views stay where the last step left them.
    m_completion = {};
    m_animation.stop();
}

void ViewAnimation::step(qreal progress) {
    for (const Move& move : m_moves)
        if (move.view)
            move.view->move(move.from + (move.to - move.from) * progress);
    for (const Fade& fade : m_fades)
        if (fade.view)
            setAlpha(fade.view, fade.from + (fade.to - fade.from) * progress);
}

qreal ViewAnimation::alpha(const QWidget* view) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // A disabled effect counts as full opacity, because setAlpha keeps it attached but switched
    // off at 1.
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

void ViewAnimation::setAlpha(QWidget* view, qreal alpha) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        if (alpha >= 1.0)
            return;
        effect = new QGraphicsOpacityEffect(view);
        // The view owns the effect from here on, and an effect of another kind that it had is
        // deleted.
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
    // Full opacity draws without the effect's offscreen pass.
    effect->setEnabled(alpha < 1.0);
}
