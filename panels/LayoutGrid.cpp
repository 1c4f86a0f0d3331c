/*
 * Turns item sizes into pin rules for a grid and hands them to the container's PinnedGeometry.
 * planGrid() only computes with numbers, while applyPlan() reads the widgets' sizes, adds the
 * rules and frames the views. Both layoutGrid() overloads settle the column count first and differ
 * in how they treat an incomplete last row. The running position in GridPlan::y passes through the
 * planners and comes back as the result.
 */
#include "panels/LayoutGrid.h"

#include "panels/PanelConstraints.h"
#include "panels/PanelLog.h"
#include "panels/PinnedGeometry.h"
#include "panels/StatsSectionsBackground.h"

namespace {

int columnCount(const GridOptions& options, qsizetype itemCount) {
    return options.columns.value_or(static_cast<int>(itemCount));
}

// The vertical part of every item's rule: its own height unless both edges are given, at the running
// position unless an edge is.
PinRule placedAt(int y, QSize size, const GridOptions& options) {
    // With top 5 and bottom 5 in a container 100 high, the item gets no height and is stretched to
    // 90. With only one of them it keeps its height, and the running position is ignored.
    PinRule rule;
    if (!(options.top && options.bottom))
        rule.height = size.height();
    if (!options.top && !options.bottom)
        rule.top = y;
    rule.bottom = options.bottom;
    if (options.top)
        rule.top = options.top;
    return rule;
}

// From y 10, with heights of 20, a spacing of 4 and dividers, the first item stands at 10, the
// divider at 34 and the second item at 35, which leaves y at 55.
void planColumn(const QList<QSize>& sizes, const GridOptions& options, GridPlan& plan) {
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        if (index > 0 && options.vSpacing)
            plan.y += *options.vSpacing;
        if (index > 0 && options.hDividers) {
            plan.dividers.append(plan.y);
            plan.y += 1;
        }
        PinRule rule = placedAt(plan.y, sizes[index], options);
        if (options.hStart) {
            rule.left = options.hStart;
            rule.right = options.hStart;
        }
        plan.rules.append(rule);
        plan.y += sizes[index].height();
    }
}

void planRows(const QList<QSize>& sizes, int columns, const GridOptions& options, GridPlan& plan) {
    for (qsizetype first = 0; first + columns <= sizes.size(); first += columns) {
        for (int column = 0; column < columns; ++column) {
            PinRule rule = placedAt(plan.y, sizes[first + column], options);
            if (options.hStart) {
                rule.row = PinRule::RowSlot{column, columns, *options.hStart, options.hSpacing.value_or(0),
                                            options.hEnd.value_or(*options.hStart)};
            } else if (column > 0) {
                // Without a left inset no horizontal position is ruled, so the items keep their
                // current x.
                rule.width = sizes[first].width();
            }
            plan.rules.append(rule);
        }
        // The first item's height counts for the whole row; a taller neighbour does not move the
        // next row down.
        plan.y += sizes[first].height();
    }
}

QList<QSize> sizesOf(const QList<QWidget*>& items) {
    QList<QSize> sizes;
    for (const QWidget* item : items)
        sizes.append(item->size());
    return sizes;
}

int applyPlan(const QList<QWidget*>& items, QWidget* container, const GridOptions& options) {
    const GridPlan plan = planGrid(sizesOf(items), options);
    PinnedGeometry& geometry = PinnedGeometry::of(container);
    for (qsizetype index = 0; index < plan.rules.size(); ++index) {
        // The plan adds to what the item is already pinned by, as constraints add up.
        geometry.rule(items[index]).add(plan.rules[index]);
    }
    geometry.apply();
    if (auto* background = qobject_cast<StatsSectionsBackground*>(container))
        background->setHorizontalDividers(plan.dividers);
    return plan.y;
}

} // namespace

GridPlan planGrid(const QList<QSize>& sizes, const GridOptions& options) {
    GridPlan plan;
    const int columns = columnCount(options, sizes.size());
    // The range test comes first so that the remainder never divides by zero, as it would for an
    // empty list without a column count.
    if (columns < 1 || columns > 4 || sizes.size() % columns != 0)
        return plan;
    plan.y = options.vStart.value_or(0);
    if (columns == 1)
        planColumn(sizes, options, plan);
    else
        planRows(sizes, columns, options, plan);
    return plan;
}

int layoutGrid(QList<QWidget*>& items, QWidget* container, const GridOptions& options) {
    const int columns = columnCount(options, items.size());
    if (columns <= 0)
        return 0;
    // Five items in three columns get one blank. A real item still opens the last row, so the
    // blank's zero height does not affect y.
    while (items.size() % columns != 0) {
        QWidget* blank = makeContainerView();
        blank->setParent(container);
        items.append(blank);
    }
    if (columns > 4)
        return 0;
    return applyPlan(items, container, options);
}

int layoutGrid(const QList<QWidget*>& items, QWidget* container, const GridOptions& options) {
    const int columns = columnCount(options, items.size());
    if (columns <= 0)
        return 0;
    if (items.size() % columns != 0) {
        qCWarning(lcPanels) << "items dont match columns";
        return 0;
    }
    if (columns > 4)
        return 0;
    return applyPlan(items, container, options);
}
