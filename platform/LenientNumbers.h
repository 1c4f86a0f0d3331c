#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// Text-to-number conversions with the forgiving rules that every number from the network goes through:
// leading blanks are skipped, trailing junk is ignored, text without a number reads 0, an integer that does
// not fit saturates, and the decimal point is always "." whatever the locale says.
namespace LenientNumbers {

double toDouble(std::string_view text);
// The same for a text that ends with a null, which a short decimal is read from without measuring it.
double toDouble(const char* text);
qint64 toInteger(std::string_view text);
int32_t toInt32(std::string_view text);
// "Y", "y", "T", "t" or a digit 1-9, after blanks, an optional sign and leading zeros.
bool toBool(std::string_view text);

double toDouble(const QString& text);
qint64 toInteger(const QString& text);
int32_t toInt32(const QString& text);
bool toBool(const QString& text);
// Whether the readers find a number in the text, which they otherwise read as 0: after blanks and a sign,
// digits or a point and digits.
bool holdsNumber(const QString& text);

// A number as a whole one, by the same forgiving rules: the fraction is cut, not-a-number reads 0, and
// past about 9.2e18 either way it saturates.
qint64 wholeNumber(double value);

} // namespace LenientNumbers
