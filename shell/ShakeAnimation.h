#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

// The "no" of a prompt or form: the view runs sideways through a row of offsets from where it stands and
// back, at an even pace, in half a second, and is left where it stood. A new shake of the same view
// replaces the one under way.
class ShakeAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int milliseconds = 500;

    // A rejected passcode: four times 20 points left and right.
    static QList<qreal> passcodeOffsets();
    // A field that is missing: 10, 6 and 4 points each way.
    static QList<qreal> fieldOffsets();
    // The offset at a progress from 0 to 1 along the path from 0 through the offsets and back to 0, each
    // stretch taking time in proportion to its length.
    static qreal offsetAt(const QList<qreal>& offsets, qreal progress);

    static void shake(QWidget* view, const QList<qreal>& offsets);
    // The offsets of the view's shake under way; none when it stands still.
    static std::optional<QList<qreal>> shakingOffsets(const QWidget* view);

private:
    ShakeAnimation(QWidget* view, const QList<qreal>& offsets);
    void finish();

    QPointer<QWidget> m_view;
    QPoint m_origin;
    QList<qreal> m_offsets;
    QVariantAnimation m_animation;
};
