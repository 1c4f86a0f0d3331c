#include "shell/PageLayout.h"

#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"

#include <QVBoxLayout>

namespace PageLayout {

NSViewColored* centredColumn(QVBoxLayout*& column) {
    auto* view = new NSViewColored;
    column = new QVBoxLayout(view);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(0);
    // A little above the middle, where the eye expects it.
    column->addStretch(3);
    return view;
}

void finishColumn(QVBoxLayout* column) {
    column->addStretch(4);
}

NSLabel* centredLabel(const QString& text, const QFont& font, qreal grey) {
    auto* label = new NSLabel;
    label->setFont(font);
    label->setTextColor(QColor::fromRgbF(grey, grey, grey));
    label->setAlignment(TextAlignment::Center);
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace PageLayout
