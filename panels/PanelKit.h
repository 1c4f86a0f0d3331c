#pragma once

#include "kit/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class GraphSampleSource;
class HistoryGraphContainer;
class NSLabel;
class StatInterfaceBarGraphItem;
class StatInterfaceGraphItem;
class StatInterfaceLegendTextItem;
class StatInterfaceTextItem;

// The panel kit: the fonts, labels, rows and graph rows every panel builds itself from, all in one look.

// The height of the large graph rows of the network, disk-activity and disks pages.
int largeGraphHeight();

// The interface font with digits of one width, in three weights.
QFont lightDigitFont(int size);
QFont semiboldDigitFont(int size);
QFont regularDigitFont(int size);
// White at half strength: every kit label and value.
QColor kitTextColor();

// Labels 300 x 15 at x 10, truncated at the tail, in the regular or semibold font of 12.
NSLabel* makeLabel(const QString& text, TextAlignment alignment);
NSLabel* makeSemiboldLabel(const QString& text, TextAlignment alignment);

// A row 320 x 15 of a label and a value prepared for the kind of value (ValueKind).
StatInterfaceTextItem* makeTextItem(int kind, const QString& label);
// A row 300 x 15 of a legend swatch (the named image), a label and a value column as wide as the kind's
// widest text.
StatInterfaceLegendTextItem* makeLegendTextItem(const QString& imageName, int kind, const QString& label);
// Updates a row's value text; a row that is not built (yet) is left alone.
void setValueText(StatInterfaceLegendTextItem* row, const QString& text);

// A rate as the value column of kind 6 draws it: the number, a blank, and a smaller unit.
AttributedString formatRateAttributed(double bytesPerSecond);

// Graph rows: a graph of the named class (no graph for an unknown name) that follows the row's size.
StatInterfaceGraphItem* makeGraphItem(const QString& graphClass, int height, bool legend);
StatInterfaceGraphItem* makeGraphItemWithHeight(const QString& graphClass, int height);
// 89 high, with legend.
StatInterfaceGraphItem* makeLegendGraphItem(const QString& graphClass);
// 69 high, without legend.
StatInterfaceGraphItem* makeSmallGraphItem(const QString& graphClass);
// Bar rows 320 wide: the percentage bar, or a bar of the named class ("BarGraph", "DiskSizesBarGraph").
StatInterfaceBarGraphItem* makeBarGraphItem(int height);
StatInterfaceBarGraphItem* makeThinBarGraphItem();
StatInterfaceBarGraphItem* makeBarGraphItemOfClass(int height, const QString& barClass);
// Fills a percentage bar row to the fraction; a missing row or another class of bar is left alone.
void showFraction(StatInterfaceBarGraphItem* row, double fraction);
// The history graph of a details page with its time-range tabs, showing the first range.
HistoryGraphContainer* makeHistoryGraphContainer(const QString& graphClass, int totalGraphs,
                                                 std::vector<std::shared_ptr<GraphSampleSource>> collectors);
