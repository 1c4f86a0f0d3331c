/*
 * Translates the panels' layout words into changes of a view's PinRule. Each call goes through
 * pin(), which finds the container's PinnedGeometry, changes the one rule and reframes the
 * container's views. Calls add up on the same rule, so numbers set by earlier calls stay in force
 * unless they are overwritten or reset.
 */
#include "panels/PanelConstraints.h"

#include "panels/PinnedGeometry.h"

#include <functional>

namespace {

void pin(QWidget* view, QWidget* container, const std::function<void(PinRule&)>& change) {
    PinnedGeometry& geometry = PinnedGeometry::of(container);
    // The rule is changed within this one expression because a later rule() call may move the
    // stored rules.
    change(geometry.rule(view));
    geometry.apply();
}

} // namespace

void pinVertically(QWidget* view, QWidget* container, int top, int bottom) {
    pin(view, container, [&](PinRule& rule) {
        rule.top = top;
        rule.bottom = bottom;
    });
}

void pinHorizontally(QWidget* view, QWidget* container, int inset) {
    pinHorizontallyInsets(view, container, inset, inset);
}

void pinHorizontallyInsets(QWidget* view, QWidget* container, int left, int right) {
    pin(view, container, [&](PinRule& rule) {
        rule.left = left;
        rule.right = right;
        // A row slot takes precedence over left and right in pinnedFrame(), so the new insets
        // would have no effect if it stayed.
        rule.row.reset();
    });
}

void pinTop(QWidget* view, QWidget* container, int offset) {
    pin(view, container, [&](PinRule& rule) { rule.top = offset; });
}

void pinBottom(QWidget* view, QWidget* container, int offset) {
    pin(view, container, [&](PinRule& rule) { rule.bottom = offset; });
}

void addHeightConstraint(QWidget* view, QWidget* container) {
    addFixedHeightConstraint(view, container, view->height());
}

void addFixedHeightConstraint(QWidget* view, QWidget* container, int height) {
    pin(view, container, [&](PinRule& rule) { rule.height = height; });
}

void addWidthConstraint(QWidget* view, QWidget* container) {
    pin(view, container, [&](PinRule& rule) { rule.width = view->width(); });
}

void equalWidths(QWidget* view, QWidget* other, QWidget* container) {
    // This copies a number and makes no link: when the other view changes width later, this one
    // does not follow.
    pin(view, container, [&](PinRule& rule) { rule.width = other->width(); });
}

void pinRow(const QList<QWidget*>& views, QWidget* container, int left, int spacing, int right) {
    for (int index = 0; index < views.size(); ++index) {
        pin(views[index], container, [&](PinRule& rule) {
            rule.row = PinRule::RowSlot{index, static_cast<int>(views.size()), left, spacing, right};
        });
    }
}

QWidget* makeContainerView() {
    auto* view = new QWidget;
    // A new QWidget that was never shown has a sizeable default size, which a grid would otherwise
    // count as the item's height.
    view->resize(0, 0);
    return view;
}
