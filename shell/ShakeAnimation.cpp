/*
 * Moves a widget sideways along a list of x offsets and puts it back where it stood. The view
 * itself carries the state: shake finds a running animation among the view's direct children by
 * object name, ends it, then starts a new child. Each tick turns progress into an offset with
 * offsetAt, and finish, reached at the end or through a replacing shake, restores the origin.
 */
#include "shell/ShakeAnimation.h"

#include <cmath>

namespace {

const QString shakeName = QStringLiteral("animatePosition");

} // namespace

QList<qreal> ShakeAnimation::passcodeOffsets() {
    return {-20, 20, -20, 20, -20, 20, -20, 20};
}

QList<qreal> ShakeAnimation::fieldOffsets() {
    return {-10, 10, -6, 6, -4, 4};
}

// With fieldOffsets the path is 10 + 20 + 16 + 12 + 10 + 8 + 4 = 80 long. Progress 0.25 leaves 20
// to walk: 10 go on the first stretch, the other 10 are half of the stretch from -10 to 10, so the
// result is 0.
qreal ShakeAnimation::offsetAt(const QList<qreal>& offsets, qreal progress) {
    QList<qreal> points{0};
    points.append(offsets);
    points.append(0);
    qreal length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += std::abs(points[i] - points[i - 1]);
    qreal left = std::clamp<qreal>(progress, 0, 1) * length;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const qreal stretch = std::abs(points[i] - points[i - 1]);
        if (left <= stretch && stretch > 0)
            return points[i - 1] + (points[i] - points[i - 1]) * (left / stretch);
        left -= stretch;
    }
    return 0;
}

ShakeAnimation::ShakeAnimation(QWidget* view, const QList<qreal>& offsets)
    : QObject(view)
    , m_view(view)
    , m_origin(view->pos())
    , m_offsets(offsets) {
    setObjectName(shakeName);
    m_animation.setParent(this);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(milliseconds);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_view)
            m_view->move(m_origin + QPoint(qRound(offsetAt(m_offsets, value.toReal())), 0));
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &ShakeAnimation::finish);
}

std::optional<QList<qreal>> ShakeAnimation::shakingOffsets(const QWidget* view) {
    const auto* running =
        view ? view->findChild<ShakeAnimation*>(shakeName, Qt::FindDirectChildrenOnly) : nullptr;
    return running ? std::optional(running->m_offsets) : std::nullopt;
}

void ShakeAnimation::shake(QWidget* view, const QList<qreal>& offsets) {
    if (!view)
        return;
    // End the old shake first: the constructor takes the view's current position as origin, which
    // in mid-shake would be a displaced one.
    if (auto* running = view->findChild<ShakeAnimation*>(shakeName, Qt::FindDirectChildrenOnly))
        running->finish();
    auto* animation = new ShakeAnimation(view, offsets);
    animation->m_animation.start();
}

// The view stands where it stood before the shake.
void ShakeAnimation::finish() {
    m_animation.stop();
    if (m_view)
        m_view->move(m_origin);
    // Deletion waits for the event loop, so the name is cleared now to keep findChild from
    // returning this finished shake.
    setObjectName(QString());
    deleteLater();
}
