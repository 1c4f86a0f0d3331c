#pragma once

#include <QString>

// Digests of a text.
namespace StringMD5 {

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString MD5(const QString& text);
// The character codes of that digest's digits written in decimal one after the other, every "0" left out.
QString MD5Numeric(const QString& text);

} // namespace StringMD5
