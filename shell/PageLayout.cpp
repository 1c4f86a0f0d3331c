/*
 * Builds the widgets that the pages and prompts share, returning them without a parent so that the
 * caller places and owns them. A page starts with centredColumn, gets its views, and ends with
 * finishColumn; a prompt's panel goes through popoverAround and then overlayAround.
 */
#include "shell/PageLayout.h"

#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/PopoverBackground.h"
#include "kit/VNKButton.h"

#include <QGridLayout>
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

// Splits the spare height with the stretch that centredColumn put first: of 70 spare pixels, 30 go
// above the views and 40 below. Without this one, all of it would go above and push the views to
// the bottom.
void finishColumn(QVBoxLayout* column) {
    column->addStretch(4);
}

NSLabel* centredLabel(const QString& text, const QFont& font, qreal grey) {
    auto* label = new NSLabel;
    label->setFont(font);
    label->setTextColor(QColor::fromRgbF(grey, grey, grey));
    label->setAlignment(TextAlignment::Center);
    label->setText(text);
    // The text's own width is ignored, so a long server name cannot widen the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

VNKButton* darkButton(const QString& title, int width, int height) {
    auto* button = new VNKButton;
    button->setImage(KitImage::named(QStringLiteral("button-dark")));
    button->setAlternateImage(KitImage::named(QStringLiteral("button-dark-down")));
    button->setStretchable(true);
    button->setLeftSize(20);
    button->setFont(systemFontOfSize(13));
    button->setTextColor(Qt::white);
    button->setTitle(title);
    button->setFixedSize(width, height);
    return button;
}

QPalette fieldPalette(QPalette palette) {
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgbF(0.86, 0.86, 0.86));
    palette.setColor(QPalette::Highlight, QColor::fromRgbF(0.168, 0.729, 0.988));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(0.45, 0.45, 0.45));
    return palette;
}

QWidget* popoverAround(QWidget* content, int horizontal, int vertical) {
    auto* popover = new PopoverBackground;
    popover->setBlockClicks(true);
    content->setParent(popover);
    content->move(horizontal, vertical);
    // The content's size is read once, here, so it must be final before the call: a panel 300 wide
    // with the default margin gives 300 + 2 * 36 = 372.
    popover->setFixedSize(content->width() + 2 * horizontal, content->height() + 2 * vertical);
    return popover;
}

NSViewColored* overlayAround(QWidget* panel) {
    auto* overlay = new NSViewColored;
    overlay->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.85));
    auto* centre = new QGridLayout(overlay);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(panel, 0, 0, Qt::AlignCenter);
    return overlay;
}

} // namespace PageLayout
