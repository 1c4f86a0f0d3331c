#pragma once

#include "panels/PinRule.h"

#include <QList>
#include <QSize>
#include <QWidget>

#include <optional>

// The options of layoutGrid; an option that is not given is absent, and some act by their mere presence.
struct GridOptions {
    // Items per row, 1 to 4; absent: all items in one row.
    std::optional<int> columns{};
    std::optional<int> vStart{};
    // Before every item but the first (one column only).
    std::optional<int> vSpacing{};
    // One column: one point between items, its position recorded.
    bool hDividers = false;
    // Left inset; its presence pins the items horizontally.
    std::optional<int> hStart{};
    // Right inset of a row of several items (default the left one).
    std::optional<int> hEnd{};
    std::optional<int> hSpacing{};
    // Every item this far from the container's top, or bottom.
    std::optional<int> top{};
    std::optional<int> bottom{};
};

// Where layoutGrid puts items of these sizes: a rule per item, the recorded divider positions, and the
// vertical position below the last row (0 when nothing is laid out).
struct GridPlan {
    QList<PinRule> rules;
    QList<int> dividers;
    int y = 0;
};
GridPlan planGrid(const QList<QSize>& sizes, const GridOptions& options);

// Adds the items to the container in one to four columns and pins them there; answers the position below
// the last row. Items that do not fill the last row are padded with empty views in a list the caller lets
// the grid change; a fixed list that does not fit is refused (logged, 0 answered, nothing added).
int layoutGrid(QList<QWidget*>& items, QWidget* container, const GridOptions& options);
int layoutGrid(const QList<QWidget*>& items, QWidget* container, const GridOptions& options);
