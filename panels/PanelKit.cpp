/*
 * Builds the labels, rows and graph rows of the panels from one set of fonts, colours and sizes.
 * The row makers create a row, frame it, fill in its parts and return it without giving it a
 * parent, which is left to the caller. Text rows share makeKitLabel() and makeValueLabel(), while
 * the graph and bar shortcuts end in makeGraphItem() and makeBarGraphItemOfClass(). setValueText()
 * and showFraction() update rows once they are built.
 */
#include "panels/PanelKit.h"

#include "graphs/BarGraph.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/KitImage.h"
#include "kit/NSLabel.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/ValueKind.h"

#include <QFontMetricsF>

namespace {

// Shared by the labels, the rows and the values in them, so that text lines up; the legend swatch
// is also placed from it.
constexpr int kRowHeight = 15;

NSLabel* makeKitLabel(const QFont& font, const QString& text, TextAlignment alignment) {
    auto* label = new NSLabel;
    label->setTextColor(kitTextColor());
    label->setFont(font);
    // Only a null string leaves the label's text untouched; an empty one that is not null is still
    // set.
    if (!text.isNull())
        label->setText(text);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    label->setAlignment(alignment);
    return label;
}

// The value label of a row, showing the kind's zero text and growing with what it is given.
NSLabel* makeValueLabel(int kind, const QRect& frame) {
    // The null text skips setText() in makeKitLabel(), because the zero text is set below in the
    // form that suits the kind.
    NSLabel* value = makeKitLabel(semiboldDigitFont(12), {}, TextAlignment::Right);
    value->setGeometry(frame);
    value->setUseLargestSize(true);
    value->setNotifySuperview(true);
    if (ValueKind::isAttributed(kind))
        value->setAttributedText(formatRateAttributed(0));
    else
        value->setText(ValueKind::zeroText(kind));
    return value;
}

// How wide the value column must be for the kind's widest text.
int valueColumnWidth(int kind) {
    // Attributed kinds are measured with their two font sizes, by formatting a sample rate just as
    // a real one is formatted.
    if (ValueKind::isAttributed(kind))
        return static_cast<int>(formatRateAttributed(ValueKind::kMeasuringRate).width());
    // The 5 extra points are added before the fraction is cut off: a text 52.7 wide gives a column
    // of 57.
    return static_cast<int>(
        QFontMetricsF(semiboldDigitFont(12)).horizontalAdvance(ValueKind::measuringText(kind)) + 5);
}

} // namespace

int largeGraphHeight() {
    return 200;
}

QFont lightDigitFont(int size) {
    return monospacedDigitSystemFontOfSize(size, QFont::Light);
}

QFont semiboldDigitFont(int size) {
    return monospacedDigitSystemFontOfSize(size, QFont::DemiBold);
}

QFont regularDigitFont(int size) {
    return monospacedDigitSystemFontOfSize(size, QFont::Normal);
}

QColor kitTextColor() {
    return QColor::fromRgbF(1, 1, 1, 0.5);
}

NSLabel* makeLabel(const QString& text, TextAlignment alignment) {
    NSLabel* label = makeKitLabel(regularDigitFont(12), text, alignment);
    label->setGeometry(10, 0, 300, kRowHeight);
    return label;
}

NSLabel* makeSemiboldLabel(const QString& text, TextAlignment alignment) {
    NSLabel* label = makeKitLabel(semiboldDigitFont(12), text, alignment);
    label->setGeometry(10, 0, 300, kRowHeight);
    return label;
}

StatInterfaceTextItem* makeTextItem(int kind, const QString& labelText) {
    auto* row = new StatInterfaceTextItem;
    row->setGeometry(0, 0, 320, kRowHeight);
    NSLabel* label = makeKitLabel(regularDigitFont(12), labelText, TextAlignment::Left);
    // Label and value both start without width; layoutView() is called only when the row has been
    // given both.
    label->setGeometry(0, 0, 0, kRowHeight);
    label->setParent(row);
    row->setLabel(label);
    NSLabel* value = makeValueLabel(kind, QRect(0, 0, 0, kRowHeight));
    value->setParent(row);
    row->setValue(value);
    row->layoutView();
    return row;
}

StatInterfaceLegendTextItem* makeLegendTextItem(const QString& imageName, int kind,
                                                const QString& labelText) {
    // Measured first because the label and the value share what is left of the row. With a value
    // column of 60 the label runs from 14 to 230 and the value from 240 to 300, which keeps a gap
    // of 10 whatever the column's width.
    const int valueWidth = valueColumnWidth(kind);
    auto* row = new StatInterfaceLegendTextItem;
    row->setGeometry(0, 0, 300, kRowHeight);
    auto* legend = new ImageView(row);
    // 10 x 10, 2 points above the row's bottom.
    legend->setGeometry(0, kRowHeight - 2 - 10, 10, 10);
    // An empty name gives an empty image without a lookup, so the row keeps its indent but names
    // no swatch.
    legend->setImage(imageName.isEmpty() ? KitImage() : KitImage::named(imageName));
    row->setLegend(legend);
    NSLabel* label = makeKitLabel(regularDigitFont(12), labelText, TextAlignment::Left);
    label->setGeometry(14, 0, 276 - valueWidth, kRowHeight);
    label->setParent(row);
    row->setLabel(label);
    NSLabel* value = makeValueLabel(kind, QRect(300 - valueWidth, 0, valueWidth, kRowHeight));
    value->setParent(row);
    row->setValue(value);
    row->layoutView();
    return row;
}

void setValueText(StatInterfaceLegendTextItem* row, const QString& text) {
    if (row && row->value())
        row->value()->setText(text);
}

AttributedString formatRateAttributed(double bytesPerSecond) {
    const RateParts parts = rateParts(bytesPerSecond);
    AttributedString text(parts.number, semiboldDigitFont(12), kitTextColor(), TextAlignment::Right);
    // A rate without a unit stays a single run of text in the larger font.
    if (!parts.unit.isEmpty())
        text.append(parts.unit, semiboldDigitFont(10), kitTextColor());
    return text;
}

StatInterfaceGraphItem* makeGraphItem(const QString& graphClass, int height, bool legend) {
    auto* row = new StatInterfaceGraphItem;
    row->setGeometry(0, 0, 320, height);
    // For an unknown class the row is still returned at its full size, so the layout holds, but
    // callers must expect it to have no graph.
    if (HistoryGraph* graph = HistoryGraphRegistry::makeGraph(graphClass)) {
        // The row's rect() starts at 0, 0, which makes it the right frame for a child that fills
        // the row.
        graph->setGeometry(row->rect());
        row->setGraph(graph);
        graph->setLegend(legend);
    }
    return row;
}

StatInterfaceGraphItem* makeGraphItemWithHeight(const QString& graphClass, int height) {
    return makeGraphItem(graphClass, height, false);
}

StatInterfaceGraphItem* makeLegendGraphItem(const QString& graphClass) {
    return makeGraphItem(graphClass, 89, true);
}

StatInterfaceGraphItem* makeSmallGraphItem(const QString& graphClass) {
    return makeGraphItem(graphClass, 69, false);
}

StatInterfaceBarGraphItem* makeBarGraphItem(int height) {
    // Goes through the maker by name, so both kinds of bar get the same row and frame.
    return makeBarGraphItemOfClass(height, "BarGraph");
}

StatInterfaceBarGraphItem* makeThinBarGraphItem() {
    return makeBarGraphItem(10);
}

StatInterfaceBarGraphItem* makeBarGraphItemOfClass(int height, const QString& barClass) {
    auto* row = new StatInterfaceBarGraphItem;
    row->setGeometry(0, 0, 320, height);
    // Names are compared exactly, including case; with no match the bar stays null and the row is
    // returned empty.
    QWidget* bar = nullptr;
    if (barClass == "BarGraph")
        bar = new BarGraph;
    else if (barClass == "DiskSizesBarGraph")
        bar = new DiskSizesBarGraph;
    if (bar) {
        bar->setGeometry(row->rect());
        row->setGraph(bar);
    }
    return row;
}

void showFraction(StatInterfaceBarGraphItem* row, double fraction) {
    // qobject_cast also answers null for a null graph, so this one test covers a missing row, a
    // row without a bar and a bar of another class.
    if (auto* bar = row ? qobject_cast<BarGraph*>(row->graph()) : nullptr) {
        // The fraction is stored as it comes, without scaling or clamping: a quarter is 0.25 here,
        // not 25. It is a plain field, so the repaint has to be requested separately.
        bar->percentage = fraction;
        bar->update();
    }
}

HistoryGraphContainer* makeHistoryGraphContainer(const QString& graphClass, int totalGraphs,
                                                 std::vector<std::shared_ptr<GraphSampleSource>> collectors) {
    // The collector list is moved into the container, so it must not be used after this call.
    HistoryGraphContainer* container =
        HistoryGraphContainer::make(graphClass, totalGraphs, std::move(collectors));
    // Gives the container a definite size until its place in a page sets another.
    container->resize(500, 500);
    return container;
}
