#pragma once

#include <QVariant>

// Values of a server settings record, which may hold a number as a number or as text (a hand-edited or
// older record); text goes through the lenient conversions.
namespace SettingsValue {

// The longest text from elsewhere (an agent, a cloud record) that the settings keep: a model, a name or an
// address takes a few dozen characters. With it, the most servers the list takes (a thousand records, each
// with eight such texts of characters that take six bytes in the file) fit in a settings file that is read
// back, with room to spare.
constexpr qsizetype maximumTextLength = 128;

// The text cut to the longest kept, never between the halves of a character.
QString keptText(const QString& text);

bool toBool(const QVariant& value);
qint64 toInteger(const QVariant& value);
double toDouble(const QVariant& value);

} // namespace SettingsValue
