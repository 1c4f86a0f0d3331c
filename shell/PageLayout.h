#pragma once

#include <QFont>
#include <QString>

class NSLabel;
class NSViewColored;
class QVBoxLayout;

// The pieces of the fixed pages: a page whose views stand in one column, centred both ways.
namespace PageLayout {

// The page's view and the column to fill; the caller ends the column with finishColumn.
NSViewColored* centredColumn(QVBoxLayout*& column);
void finishColumn(QVBoxLayout* column);
// A label of one line across the column, its text centred, in a grey of that level.
NSLabel* centredLabel(const QString& text, const QFont& font, qreal grey);

} // namespace PageLayout
