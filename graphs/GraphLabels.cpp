/*
 * Builds the one-line labels, fonts and colours that the graphs share. Both public label makers go
 * through one helper that fixes geometry, colour and truncation, so they differ only in font
 * weight. The live legend starts from the semibold label and then replaces its colour and frame.
 * Each label is created as a child of the widget passed in.
 */
#include "graphs/GraphLabels.h"

#include "kit/Autoresizing.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"

namespace GraphLabels {

namespace {

constexpr int kLegendBottom = 5;

NSLabel* makeLabelWithFont(const QString& text, TextAlignment alignment, const QFont& font, QWidget* parent) {
    auto* label = new NSLabel(parent);
    label->setGeometry(10, 0, 300, 15);
    label->setTextColor(axisTextColor());
    label->setFont(font);
    label->setText(text);
    label->setAlignment(alignment);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    return label;
}

} // namespace

QFont regularDigitFont(int size) {
    return monospacedDigitSystemFontOfSize(size);
}

QFont semiboldDigitFont(int size) {
    return monospacedDigitSystemFontOfSize(size, QFont::DemiBold);
}

QColor axisTextColor() {
    return QColor::fromRgbF(1, 1, 1, 0.5f);
}

QColor toolTipTextColor() {
    return QColor::fromRgbF(0.501f, 0.501f, 0.501f);
}

NSLabel* makeSemiboldLabel(const QString& text, TextAlignment alignment, QWidget* parent) {
    return makeLabelWithFont(text, alignment, semiboldDigitFont(12), parent);
}

NSLabel* makeLabel(const QString& text, TextAlignment alignment, QWidget* parent) {
    return makeLabelWithFont(text, alignment, regularDigitFont(12), parent);
}

NSLabel* makeLiveLegendField(QWidget* graph) {
    NSLabel* field = makeSemiboldLabel({}, TextAlignment::Center, graph);
    field->setTextColor(Qt::white);
    const int height = field->height();
    // The gap at the bottom stays fixed while the width follows the graph: in a graph 300 high, a
    // field 15 high starts at 300 - 5 - 15 = 280.
    Autoresizing::setFrame(field, QRect(0, graph->height() - kLegendBottom - height, graph->width(), height),
                           Autoresizing::WidthSizable | Autoresizing::FlexibleTopMargin);
    field->show();
    return field;
}

} // namespace GraphLabels
