#pragma once

#include <QPointer>
#include <QWidget>

class ViewAnimation;

// One layout rule held as explicit geometry: the view's left edge `constant` points from its superview's
// left edge. Setting the constant moves the view at once; animating it moves the view with the group.
class LeftEdgeConstraint {
public:
    explicit LeftEdgeConstraint(QWidget* view, int constant = 0);

    QWidget* view() const { return m_view; }
    int constant() const { return m_constant; }
    void setConstant(int constant);
    void animateConstant(ViewAnimation& animation, int constant);

private:
    QPointer<QWidget> m_view;
    int m_constant;
};
