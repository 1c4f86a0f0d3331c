#pragma once

#include "graphs/GraphSeries.h"

#include <QColor>

// The fill and stroke pairs of graph series, and the legend swatches that mark them.
namespace GraphColors {

struct Pair {
    QColor fill;
    QColor stroke;
    const char* legendImage;
};

inline const Pair kBlue{QColor::fromRgbF(0.054f, 0.38f, 0.537f), QColor::fromRgbF(0.168f, 0.729f, 0.988f),
                        "stats-label-blue"};
inline const Pair kRed{QColor::fromRgbF(0.545f, 0.054f, 0.054f), QColor::fromRgbF(1.0f, 0.164f, 0.164f),
                       "stats-label-red"};
inline const Pair kPurple{QColor::fromRgbF(0.262f, 0.141f, 0.431f), QColor::fromRgbF(0.545f, 0.329f, 0.819f),
                          "stats-label-purple"};

// The brighter strokes of the memory graphs, over the same fills.
inline const Pair kBrightBlue{kBlue.fill, QColor::fromRgbF(0.258f, 0.823f, 1.0f), "stats-label-blue"};
inline const Pair kBrightRed{kRed.fill, QColor::fromRgbF(1.0f, 0.254f, 0.254f), "stats-label-red"};
inline const Pair kBrightPurple{kPurple.fill, QColor::fromRgbF(0.627f, 0.411f, 0.921f), "stats-label-purple"};

inline void paint(GraphSeries& series, const Pair& colors) {
    series.fillColor = colors.fill;
    series.strokeColor = colors.stroke;
}

} // namespace GraphColors
