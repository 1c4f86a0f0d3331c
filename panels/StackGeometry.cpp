/*
 * Stacks page sections downward, one running offset giving each frame its top and the content its
 * height.
 */
#include "panels/StackGeometry.h"

#include <algorithm>

namespace StackGeometry {

Stack frames(int width, const QList<int>& heights, std::optional<int> lastHeight) {
    constexpr int kGap = 5;
    Stack stack;
    int y = 0;
    for (qsizetype index = 0; index < heights.size(); ++index) {
        if (index > 0)
            y += kGap;
        const bool last = index == heights.size() - 1;
        // Negative heights count as 0. Heights 100 and 50 with a lastHeight of 200 end at 305.
        const int height = std::max(0, last && lastHeight ? *lastHeight : heights[index]);
        stack.frames.append(QRect(0, y, width, height));
        y += height;
    }
    stack.contentHeight = y;
    return stack;
}

} // namespace StackGeometry
