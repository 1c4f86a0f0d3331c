#pragma once

#include <QVariant>

// Values of a server settings record, which may hold a number as a number or as text (a hand-edited or
// older record); text goes through the lenient conversions.
namespace SettingsValue {

bool toBool(const QVariant& value);
qint64 toInteger(const QVariant& value);
double toDouble(const QVariant& value);

} // namespace SettingsValue
