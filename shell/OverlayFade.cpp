/*
 * Fades overlays in and out by animating their opacity, with the current fade kept as a named
 * child of the overlay. present, dismiss and remove all obtain theirs from newFade, which first
 * retires the one found under that name.
 */
#include "shell/OverlayFade.h"

#include "kit/ViewAnimation.h"
#include "panels/PanelConstraints.h"

#include <QTimer>
#include <QWidget>

namespace {

const QString fadeName = QStringLiteral("overlay-fade");

// The view's fade under way ends without its completion, and a new one takes its place.
ViewAnimation* newFade(QWidget* overlay) {
    if (auto* running =
            static_cast<ViewAnimation*>(overlay->findChild<QObject*>(fadeName, Qt::FindDirectChildrenOnly))) {
        running->stop();
        // deleteLater leaves the old fade a child for a while, so it gives up the name at once:
        // later lookups miss it, and a delayed start in present sees it was replaced.
        running->setObjectName(QString());
        running->deleteLater();
    }
    auto* fade = new ViewAnimation(overlay);
    fade->setObjectName(fadeName);
    return fade;
}

} // namespace

namespace OverlayFade {

void prepare(QWidget* overlay) {
    remove(overlay);
    ViewAnimation::setAlpha(overlay, 0.0);
}

void present(QWidget* overlay, QWidget* container, std::chrono::milliseconds delay) {
    pinVertically(overlay, container, 0, 0);
    pinHorizontally(overlay, container, 0);
    overlay->raise();
    overlay->show();
    ViewAnimation* fade = newFade(overlay);
    fade->fade(overlay, 1.0);
    // A fade that replaced this one before the delay ran out wins.
    QTimer::singleShot(delay, fade, [fade] {
        if (fade->objectName() == fadeName)
            fade->start(milliseconds, QEasingCurve::Linear, {});
    });
}

void dismiss(QWidget* overlay, QEasingCurve curve) {
    ViewAnimation* fade = newFade(overlay);
    fade->fade(overlay, 0.0);
    fade->start(milliseconds, curve, [overlay] { overlay->setParent(nullptr); });
}

void remove(QWidget* overlay) {
    // Never started: it is made only to end the fade under way.
    newFade(overlay);
    overlay->setParent(nullptr);
}

// Stays true while dismiss is still fading, as the parent goes only at the end.
bool isShown(const QWidget* overlay) {
    return overlay && overlay->parentWidget();
}

} // namespace OverlayFade
