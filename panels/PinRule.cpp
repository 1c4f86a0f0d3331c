/*
 * Computes a view's frame from its pin rule, the container's size and the view's current frame.
 * pinnedFrame() solves the two axes separately through pinnedSpan(), except that a row slot sends
 * the horizontal axis to rowSpan(). Nothing here touches a widget, so the results depend on the
 * arguments alone.
 */
#include "panels/PinRule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Start and length along one axis of `extent`.
std::pair<int, int> pinnedSpan(std::optional<int> start, std::optional<int> end, std::optional<int> length,
                               int extent, int currentStart, int currentLength) {
    // Two edges outrank a length: in an extent of 100, edges of 10 and 20 give 70, whatever length
    // is set.
    if (start && end)
        return {*start, std::max(0, extent - *start - *end)};
    const int size = std::max(0, length.value_or(currentLength));
    if (start)
        return {*start, size};
    // Measured back from the far edge: extent 100, end 20 and size 30 start at 50.
    if (end)
        return {extent - *end - size, size};
    return {currentStart, size};
}

std::pair<int, int> rowSpan(const PinRule::RowSlot& slot, int extent) {
    // Keeps the division below from dividing by zero.
    const int count = std::max(1, slot.count);
    const double free = extent - slot.left - slot.right - (count - 1) * slot.spacing;
    const double width = std::max(0.0, free / count);
    const double start = slot.left + slot.index * (width + slot.spacing);
    const int x = static_cast<int>(std::lround(start));
    // Both edges are rounded and the width is their difference, so rounding errors do not pile up
    // along the row. Three views in 320 with insets and spacing of 10 start at 10, 113 and 217 and
    // are 93, 94 and 93 wide, ending exactly at 310.
    return {x, static_cast<int>(std::lround(start + width)) - x};
}

} // namespace

QRect pinnedFrame(const PinRule& rule, QSize container, QRect current) {
    const auto [y, height] =
        pinnedSpan(rule.top, rule.bottom, rule.height, container.height(), current.y(), current.height());
    const auto [x, width] = rule.row ? rowSpan(*rule.row, container.width())
                                     : pinnedSpan(rule.left, rule.right, rule.width, container.width(),
                                                  current.x(), current.width());
    return {x, y, width, height};
}

void PinRule::add(const PinRule& other) {
    // An absent number leaves the present one alone, so adding can overwrite a pin but never
    // remove one.
    const auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    take(top, other.top);
    take(bottom, other.bottom);
    take(height, other.height);
    take(left, other.left);
    take(right, other.right);
    take(width, other.width);
    take(row, other.row);
}
