#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// The rows of a grid of like items: groups one after another, 20 points apart, each in rows of a number of
// columns, the items keeping their sizes and spread evenly between 5-point margins (when they do not fit
// they start at the left margin, touching). The content is framed by 5 points above and below.
namespace GridGeometry {

// Items per row of a group whose first item is this wide: the fixed count, or, for 0, as many as fit, and
// always at least one (a grid narrower than one item, or not sized yet, shows one column).
int columnsFor(int columns, int gridWidth, int itemWidth);

struct Frames {
    // One frame per item, group by group.
    QList<QList<QRect>> groups;
    int contentHeight = 0;
};
Frames frames(int gridWidth, const QList<int>& columnsPerGroup, const QList<QList<QSize>>& groups);

} // namespace GridGeometry
