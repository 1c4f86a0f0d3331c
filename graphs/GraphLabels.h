#pragma once

#include "kit/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QString>

class NSLabel;
class QWidget;

// The labels of the graphs: axis values and times, tool-tip rows. One line, truncated at the tail, in the
// interface font with digits of one width.
namespace GraphLabels {

QFont regularDigitFont(int size);
QFont semiboldDigitFont(int size);
// White at half strength, for labels on the dark graph.
QColor axisTextColor();
// The grey of the tool-tip panel's texts.
QColor toolTipTextColor();

// 300 by 15 at x 10, in the semibold (or regular) digit font of 12, white at half strength.
NSLabel* makeSemiboldLabel(const QString& text, TextAlignment alignment, QWidget* parent);
NSLabel* makeLabel(const QString& text, TextAlignment alignment, QWidget* parent);
// The live legend of a one-line graph: empty, semibold, white and centred, across the graph's whole width
// 5 points above its bottom, following the graph's size.
NSLabel* makeLiveLegendField(QWidget* graph);

} // namespace GraphLabels
