/*
 * Hashes text with MD5 and turns the hexadecimal digest into a string of decimal digits.
 */
#include "connection/StringMD5.h"

#include <QCryptographicHash>

namespace StringMD5 {

QString MD5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString MD5Numeric(const QString& text) {
    QString codes;
    for (const QChar digit : MD5(text))
        codes += QString::number(digit.unicode());
    // Digest digits "0d" give "48" and "100", hence "481".
    return codes.remove(u'0');
}

} // namespace StringMD5
