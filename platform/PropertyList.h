#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists as the program's resources hold them: the XML form, and the old text form of strings
// tables ("key" = "value"; with comments, also inside braces). Dictionaries become QVariantMap, arrays
// QVariantList, texts QString. Anything malformed reads as an invalid QVariant.
namespace PropertyList {

QVariant parse(const QByteArray& data);
QVariant readFile(const QString& path);

} // namespace PropertyList
