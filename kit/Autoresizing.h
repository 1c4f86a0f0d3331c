#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Springs and struts: a view keeps its fixed margins and sizes as its superview changes size, and lets the
// flexible ones take up the change. The rule is kept from the view's frame at the moment it is set, so an
// owner that moves a view sets the rule again.
namespace Autoresizing {

enum Flag {
    NotSizable = 0,
    FlexibleLeftMargin = 1,
    WidthSizable = 2,
    FlexibleRightMargin = 4,
    FlexibleBottomMargin = 8,
    HeightSizable = 16,
    FlexibleTopMargin = 32,
};

// The view's frame in a superview of the new size, from its frame in a superview of the old size. Each
// axis gives the change to its flexible parts in proportion to their sizes (equally when they are all 0).
QRect resized(const QRect& frame, const QSize& oldSuperview, const QSize& newSuperview, int mask);

// From now on the view follows its superview's size by the mask, from its current frame.
void setMask(QWidget* view, int mask);
// The mask the view follows its superview's size by; NotSizable when it follows none.
int mask(QWidget* view);
// Sets the frame and keeps following by the mask.
void setFrame(QWidget* view, const QRect& frame, int mask);

} // namespace Autoresizing
