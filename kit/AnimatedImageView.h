#pragma once

#include "kit/ImageView.h"

#include <QList>
#include <QTimer>

// An image view that cycles frames on a timer, the frames of its highlighted list while it is
// highlighted (when it has them). One pass over the frames lasts the animation duration.
class AnimatedImageView : public ImageView {
    Q_OBJECT

public:
    explicit AnimatedImageView(QWidget* parent = nullptr);

    QList<KitImage> animationImages() const { return m_animationImages; }
    void setAnimationImages(const QList<KitImage>& images) { m_animationImages = images; }
    QList<KitImage> highlightedAnimationImages() const { return m_highlightedAnimationImages; }
    void setHighlightedAnimationImages(const QList<KitImage>& images) {
        m_highlightedAnimationImages = images;
    }
    // Seconds for one pass over the frames.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }

    // Shows the view and starts from frame 0, the first tick showing frame 1. Nothing while it runs
    // already, or when there are no frames to show.
    void startAnimating();
    // Stops and hides the view.
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }
    int sequence() const { return m_sequence; }
    // Milliseconds between frames.
    int frameInterval() const { return m_timer.interval(); }

    // One tick: the next frame of the list in use, back to the first after the last.
    void animate();

private:
    QList<KitImage> m_animationImages;
    QList<KitImage> m_highlightedAnimationImages;
    double m_animationDuration = 0;
    QTimer m_timer;
    int m_sequence = 0;
};
