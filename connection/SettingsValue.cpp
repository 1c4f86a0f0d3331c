#include "connection/SettingsValue.h"

#include "platform/LenientNumbers.h"

namespace {

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

} // namespace

namespace SettingsValue {

bool toBool(const QVariant& value) {
    return isText(value) ? LenientNumbers::toBool(value.toString()) : value.toBool();
}

qint64 toInteger(const QVariant& value) {
    if (isText(value))
        return LenientNumbers::toInteger(value.toString());
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return value.toLongLong();
    // Saturates as the text conversion does.
    return LenientNumbers::wholeNumber(value.toDouble());
}

QString keptText(const QString& text) {
    if (text.size() <= maximumTextLength)
        return text;
    const bool splitsPair = text.at(maximumTextLength - 1).isHighSurrogate();
    return text.left(maximumTextLength - (splitsPair ? 1 : 0));
}

double toDouble(const QVariant& value) {
    return isText(value) ? LenientNumbers::toDouble(value.toString()) : value.toDouble();
}

} // namespace SettingsValue
