#include "kit/AnimatedImageView.h"

#include <cmath>

AnimatedImageView::AnimatedImageView(QWidget* parent) : ImageView(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimatedImageView::animate);
}

void AnimatedImageView::startAnimating() {
    if (m_timer.isActive() || m_animationImages.isEmpty())
        return;
    show();
    m_sequence = 0;
    const double interval = m_animationDuration * 1000.0 / double(m_animationImages.size());
    m_timer.start(std::max(1, int(std::lround(interval))));
}

void AnimatedImageView::stopAnimating() {
    m_timer.stop();
    hide();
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
    setImage(frames[m_sequence]);
}
