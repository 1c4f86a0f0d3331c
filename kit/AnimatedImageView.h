#pragma once

#include "kit/ImageView.h"

#include <QList>

// An image view that cycles frames on the application's frame clock, the frames of its highlighted list
// while it is highlighted (when it has them). One pass over the frames lasts the animation duration.
class AnimatedImageView : public ImageView {
    Q_OBJECT

public:
    explicit AnimatedImageView(QWidget* parent = nullptr);
    ~AnimatedImageView() override;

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
    bool isAnimating() const { return m_frameInterval > 0; }
    int sequence() const { return m_sequence; }
    // Milliseconds between frames.
    int frameInterval() const { return m_frameInterval; }

    // One tick: the next frame of the list in use, back to the first after the last. A view that cannot
    // be seen (hidden, scrolled or moved out of sight, its window not on screen) only counts the frame and
    // shows it when it is next painted.
    void animate();

private:
    bool canBeSeen() const;

    QList<KitImage> m_animationImages;
    QList<KitImage> m_highlightedAnimationImages;
    double m_animationDuration = 0;
    int m_frameInterval = 0;
    int m_sequence = 0;
};
