/*
 * Places groups of items in rows, top to bottom, carrying one y through all groups and ending with
 * the content height. Each row spreads its cells between the margins.
 */
#include "panels/GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace GridGeometry {

namespace {

constexpr int kMargin = 5;
constexpr int kGroupGap = 20;

// The frames of one row of `columns` cells; cells past the items are blanks as wide as the first item.
void placeRow(const QList<QSize>& items, qsizetype first, int columns, int gridWidth, int y,
              QList<QRect>& frames) {
    const int blankWidth = items.first().width();
    double used = 0;
    // Blanks count towards the used width, so a short last row keeps the spacing of a full one
    // when items are equally wide.
    for (int column = 0; column < columns; ++column)
        used += first + column < items.size() ? items[first + column].width() : blankWidth;
    // Width 320 with three items of 90 leaves 40, a spacer of 20, and x at 5, 115 and 225. Items
    // too wide for the row get no spacer and run past the margin.
    const double spacer = columns > 1 ? std::max(0.0, (gridWidth - 2 * kMargin - used) / (columns - 1)) : 0;
    double x = kMargin;
    for (int column = 0; column < columns && first + column < items.size(); ++column) {
        const QSize size = items[first + column];
        frames.append(QRect(static_cast<int>(std::lround(x)), y, size.width(), size.height()));
        x += size.width() + spacer;
    }
}

} // namespace

int columnsFor(int columns, int gridWidth, int itemWidth) {
    if (columns > 0)
        return columns;
    if (itemWidth <= 0)
        return 1;
    return std::max(1, (gridWidth - 2 * kMargin) / itemWidth);
}

Frames frames(int gridWidth, const QList<int>& columnsPerGroup, const QList<QList<QSize>>& groups) {
    Frames result;
    int y = kMargin;
    for (qsizetype group = 0; group < groups.size(); ++group) {
        const QList<QSize>& items = groups[group];
        QList<QRect>& frames = result.groups.emplace_back();
        // The empty list stays in the result, keeping its groups at the same positions as the
        // input's.
        if (items.isEmpty())
            continue;
        if (group > 0)
            y += kGroupGap;
        // At least one column, or the row loop would not advance.
        const int columns = std::max(1, columnsPerGroup.value(group, 1));
        for (qsizetype first = 0; first < items.size(); first += columns) {
            placeRow(items, first, columns, gridWidth, y, frames);
            y += items.first().height();
        }
    }
    result.contentHeight = y + kMargin;
    return result;
}

} // namespace GridGeometry
