#pragma once

#include <QList>
#include <QRect>

#include <optional>

// The sections of a details page, one under another from the top, 5 points apart and as wide as the page;
// in a history page the last one (the graph) takes the visible height. The content ends with the last one.
namespace StackGeometry {

struct Stack {
    QList<QRect> frames;
    int contentHeight = 0;
};
Stack frames(int width, const QList<int>& heights, std::optional<int> lastHeight);

} // namespace StackGeometry
