/*
 * Steps through frames on a clock chosen by interval. startAnimating registers the view, each tick
 * calls animate, and stopAnimating or the destructor removes it. A positive m_frameInterval both
 * marks a running animation and names its clock, so it must not change in between.
 */
#include "kit/AnimatedImageView.h"

#include "kit/FrameClock.h"

#include <QWindow>

#include <cmath>
#include <utility>

AnimatedImageView::AnimatedImageView(QWidget* parent) : ImageView(parent) {}

AnimatedImageView::~AnimatedImageView() {
    // The clock's callback captures this view, so it must go before the view does.
    if (isAnimating())
        FrameClock::forInterval(m_frameInterval).remove(this);
}

void AnimatedImageView::startAnimating() {
    if (isAnimating() || m_animationImages.isEmpty())
        return;
    show();
    m_sequence = 0;
    const double interval = m_animationDuration * 1000.0 / double(m_animationImages.size());
    // 12 frames in 1 second give 83 ms. The minimum of 1 keeps isAnimating true even for a zero
    // duration.
    m_frameInterval = std::max(1, int(std::lround(interval)));
    FrameClock::forInterval(m_frameInterval).add(this, [this] { animate(); });
}

void AnimatedImageView::stopAnimating() {
    // The exchange clears the running mark while still passing the old interval to find the clock.
    if (isAnimating())
        FrameClock::forInterval(std::exchange(m_frameInterval, 0)).remove(this);
    hide();
}

bool AnimatedImageView::canBeSeen() const {
    if (!isVisible() || visibleRegion().isEmpty())
        return false;
    const QWindow* window = this->window()->windowHandle();
    return window && window->isExposed();
}

void AnimatedImageView::animate() {
    const QList<KitImage>& frames = isHighlighted() && !m_highlightedAnimationImages.isEmpty()
                                        ? m_highlightedAnimationImages
                                        : m_animationImages;
    if (frames.isEmpty())
        return;
    ++m_sequence;
    // A highlighted list shorter than the normal one wraps at its own end.
    if (m_sequence >= frames.size())
        m_sequence = 0;
    if (canBeSeen())
        setImage(frames[m_sequence]);
    else
        replaceImage(frames[m_sequence]);
}
