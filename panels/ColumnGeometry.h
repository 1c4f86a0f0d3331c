#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// The two columns of a server's page, 5 points from each edge and meeting in the middle. Tiles of fixed
// height keep it; resizable tiles share what is left of the column's height, the last taking the remainder,
// and never less than nothing. Tiles stand one under another from the top margin.
namespace ColumnGeometry {

struct Entry {
    int height = 0;
    bool resizable = false;
};

// Column 1 is the left one, any other number the right one.
QList<QRect> frames(int column, QSize viewSize, int topMargin, int bottomMargin, const QList<Entry>& entries);

} // namespace ColumnGeometry
