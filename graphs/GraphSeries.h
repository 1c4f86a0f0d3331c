#pragma once

#include <QColor>
#include <QtGlobal>

#include <optional>
#include <vector>

// One series of a history graph: which collector values it sums, how they are scaled, and how it is drawn.
struct GraphSeries {
    // Slot of the drawn point's values, normalised values and peaks that holds this series.
    int index = 0;
    // Collector value slots whose sum is the series value.
    std::vector<int> keys;
    // Above 0: the series value is divided by it.
    double divide = 0;
    // The series value is divided by the larger of 1 and the value at this slot.
    std::optional<int> peakIndex;
    std::optional<QColor> fillColor;
    std::optional<QColor> strokeColor;
    // NO draws the series downwards from the top edge of its area.
    bool flip = true;
    // Either makes the series use half the height; for the hover, the upper or the lower half.
    bool top = false;
    bool bottom = false;
    // Overrides the graph's tracking index for this series.
    std::optional<qint64> trackingIndex;
    // The series is not drawn while the storage mode is above it.
    std::optional<qint64> storageModeLimit;
};
