#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

// A group of view moves and fades that run together, at once or over a duration with one timing curve,
// from wherever each view is when the group starts. Views that go away meanwhile are left out.
class ViewAnimation : public QObject {
public:
    explicit ViewAnimation(QObject* parent = nullptr);

    void move(QWidget* view, const QPoint& to);
    void fade(QWidget* view, qreal toAlpha);

    // Every change at once.
    void runNow();
    // Over the duration, then the completion; a stopped group runs no completion.
    void start(int milliseconds, QEasingCurve curve, std::function<void()> completion);
    void stop();
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A view's opacity, drawn through an opacity effect (none at full opacity).
    static qreal alpha(const QWidget* view);
    static void setAlpha(QWidget* view, qreal alpha);

private:
    struct Move {
        QPointer<QWidget> view;
        QPoint from;
        QPoint to;
    };
    struct Fade {
        QPointer<QWidget> view;
        qreal from;
        qreal to;
    };

    void step(qreal progress);

    std::vector<Move> m_moves;
    std::vector<Fade> m_fades;
    QVariantAnimation m_animation;
    std::function<void()> m_completion;
};
