#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Where a view stands in its container, as the edges and sizes it is pinned to. Each axis takes any two of
// its three numbers (both edges, or one edge and the size); with one, the view keeps the rest of its
// current frame. A row slot shares the container's width equally between the views of one row.
struct PinRule {
    struct RowSlot {
        int index = 0;
        int count = 1;
        int left = 0;
        int spacing = 0;
        int right = 0;
    };

    std::optional<int> top;
    std::optional<int> bottom;
    std::optional<int> height;
    std::optional<int> left;
    std::optional<int> right;
    std::optional<int> width;
    std::optional<RowSlot> row;

    // Takes every number the other rule gives.
    void add(const PinRule& other);
};

// The frame of a view under the rule in a container of that size; sizes never go below 0.
QRect pinnedFrame(const PinRule& rule, QSize container, QRect current);
