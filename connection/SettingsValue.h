#pragma once

#include <QVariant>

#include <optional>

// Values of a server settings record, which may hold a number as a number or as text (a hand-edited or
// older record); text goes through the lenient conversions.
namespace SettingsValue {

// The longest text from elsewhere (an agent, a cloud record) that the settings keep: a model, a name or an
// identifier takes a few dozen characters.
constexpr qsizetype maximumTextLength = 128;
// The longest address: a host name as DNS allows it. With these, the most servers the list takes (a thousand
// records, each with seven texts of the first length and an address, of characters that take six bytes in
// the file: 6.9 MB) fit in a settings file that is read back, with room to spare.
constexpr qsizetype maximumHostNameLength = 253;

// The text cut to the longest kept, never between the halves of a character.
QString keptText(const QString& text);

bool toBool(const QVariant& value);
qint64 toInteger(const QVariant& value);
double toDouble(const QVariant& value);

// The same for a value that may be of any kind, from a record written elsewhere: a number, a boolean, or a
// text in which the lenient reader finds a number gives one (a whole number cuts a fraction); a text
// without a number, a map, a list or null give nothing.
std::optional<qint64> integerValue(const QVariant& value);
std::optional<double> doubleValue(const QVariant& value);
// A boolean, a number (true unless 0) or any text read the lenient way; nothing for a map, a list or null.
std::optional<bool> boolValue(const QVariant& value);

} // namespace SettingsValue
