/*
 * Keeps a view's left edge at a stored x, moving it at once or through an animation, without
 * changing its y.
 */
#include "kit/LeftEdgeConstraint.h"

#include "kit/ViewAnimation.h"

LeftEdgeConstraint::LeftEdgeConstraint(QWidget* view, int constant) : m_view(view), m_constant(constant) {}

void LeftEdgeConstraint::setConstant(int constant) {
    m_constant = constant;
    if (m_view)
        m_view->move(constant, m_view->y());
}

void LeftEdgeConstraint::animateConstant(ViewAnimation& animation, int constant) {
    m_constant = constant;
    // The constant is kept even when the view is gone.
    if (m_view)
        animation.move(m_view, QPoint(constant, m_view->y()));
}
