/*
 * Turns loosely typed settings values into booleans, numbers and bounded texts. Text goes to
 * LenientNumbers, other kinds mostly to Qt's own conversions. The plain conversions give a result
 * for whatever they get; the optional ones check the kind first and then call the plain ones, so
 * both agree on each value they accept.
 */
#include "connection/SettingsValue.h"

#include "platform/LenientNumbers.h"

namespace {

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// Kinds outside this list that are not text either give nothing in the optional readers.
bool isNumberOrBoolean(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool holdsNumber(const QVariant& value) {
    return isNumberOrBoolean(value) || (isText(value) && LenientNumbers::holdsNumber(value.toString()));
}

} // namespace

namespace SettingsValue {

bool toBool(const QVariant& value) {
    if (isText(value))
        return LenientNumbers::toBool(value.toString());
    // Any number but 0 is true, a fraction too, which Qt's conversion rounds first.
    return isNumberOrBoolean(value) ? value.toDouble() != 0 : value.toBool();
}

qint64 toInteger(const QVariant& value) {
    if (isText(value))
        return LenientNumbers::toInteger(value.toString());
    // Qt rounds a floating value here, 2.7 to 3, so those kinds go through wholeNumber instead.
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return value.toLongLong();
    // Saturates as the text conversion does.
    return LenientNumbers::wholeNumber(value.toDouble());
}

QString keptText(const QString& text) {
    if (text.size() <= maximumTextLength)
        return text;
    // A surrogate pair takes two units. With 130 units and a high surrogate at index 127, the cut
    // falls at 127 instead of 128, leaving the pair out whole.
    const bool splitsPair = text.at(maximumTextLength - 1).isHighSurrogate();
    return text.left(maximumTextLength - (splitsPair ? 1 : 0));
}

double toDouble(const QVariant& value) {
    return isText(value) ? LenientNumbers::toDouble(value.toString()) : value.toDouble();
}

std::optional<qint64> integerValue(const QVariant& value) {
    return holdsNumber(value) ? std::optional(toInteger(value)) : std::nullopt;
}

std::optional<double> doubleValue(const QVariant& value) {
    return holdsNumber(value) ? std::optional(toDouble(value)) : std::nullopt;
}

// Unlike the number readers, this takes text without a number in it too.
std::optional<bool> boolValue(const QVariant& value) {
    return isNumberOrBoolean(value) || isText(value) ? std::optional(toBool(value)) : std::nullopt;
}

} // namespace SettingsValue
