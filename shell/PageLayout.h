#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class NSLabel;
class NSViewColored;
class QVBoxLayout;
class QWidget;
class VNKButton;

// The pieces of the fixed pages and the overlays: a page whose views stand in one column, centred both
// ways; an overlay that dims the window around a panel; the dark push button.
namespace PageLayout {

// The page's view and the column to fill; the caller ends the column with finishColumn.
NSViewColored* centredColumn(QVBoxLayout*& column);
void finishColumn(QVBoxLayout* column);
// A label of one line across the column, its text centred, in a grey of that level.
NSLabel* centredLabel(const QString& text, const QFont& font, qreal grey);
// The dark button with a white title in the system font of 13, stretched to its width.
VNKButton* darkButton(const QString& title, int width, int height = 32);
// The palette of a text field drawn over an InputFieldBackground: no background of its own, light text.
QPalette fieldPalette(QPalette palette);
// A popover holding the content, with room around it.
QWidget* popoverAround(QWidget* content, int horizontal = 36, int vertical = 32);
// A full-size overlay, black at 0.85, holding the panel in its middle (the panel keeps its fixed size).
NSViewColored* overlayAround(QWidget* panel);

} // namespace PageLayout
