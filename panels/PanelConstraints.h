#pragma once

#include <QList>
#include <QWidget>

// Pins of a view to its container (see PinnedGeometry), in the words the panels lay themselves out with.
// Each adds the view to the container when it is not there yet and takes effect at once.
void pinVertically(QWidget* view, QWidget* container, int top, int bottom);
void pinHorizontally(QWidget* view, QWidget* container, int inset);
void pinHorizontallyInsets(QWidget* view, QWidget* container, int left, int right);
void pinTop(QWidget* view, QWidget* container, int offset);
void pinBottom(QWidget* view, QWidget* container, int offset);
// The view keeps its current height, or width.
void addHeightConstraint(QWidget* view, QWidget* container);
void addFixedHeightConstraint(QWidget* view, QWidget* container, int height);
void addWidthConstraint(QWidget* view, QWidget* container);
// The view as wide as the other is now.
void equalWidths(QWidget* view, QWidget* other, QWidget* container);
// The views side by side, equally wide, between the insets and with the spacing between neighbours.
void pinRow(const QList<QWidget*>& views, QWidget* container, int left, int spacing, int right);
// A plain empty view of zero size, to hold a place.
QWidget* makeContainerView();
