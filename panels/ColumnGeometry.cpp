/*
 * Lays out a column in two passes: the first takes the fixed heights off the free space and counts
 * the resizable tiles, the second stacks all entries in order, so the result has one frame per
 * entry.
 */
#include "panels/ColumnGeometry.h"

#include <algorithm>

namespace ColumnGeometry {

QList<QRect> frames(int column, QSize viewSize, int topMargin, int bottomMargin,
                    const QList<Entry>& entries) {
    constexpr int kMargin = 5;
    const int middle = viewSize.width() / 2;
    const int x = column == 1 ? kMargin : middle;
    const int width = std::max(0, column == 1 ? middle - kMargin : viewSize.width() - kMargin - middle);

    int free = viewSize.height() - topMargin - bottomMargin;
    int resizable = 0;
    for (const Entry& entry : entries) {
        if (entry.resizable)
            ++resizable;
        else
            free -= entry.height;
    }
    // Fixed tiles taller than the page leave the resizable ones nothing rather than a negative height.
    free = std::max(free, 0);
    const int share = resizable > 0 ? free / resizable : 0;

    QList<QRect> result;
    int y = topMargin;
    for (const Entry& entry : entries) {
        int height = entry.height;
        if (entry.resizable) {
            // Both counters run down here, so the last resizable tile gets what division left
            // over: 100 free for three tiles gives 33, 33 and 34.
            height = resizable == 1 ? free : share;
            --resizable;
            free -= height;
        }
        result.append(QRect(x, y, width, height));
        y += height;
    }
    return result;
}

} // namespace ColumnGeometry
