/*
 * GoogleTest finds these overloads by argument-dependent lookup and calls them to print a QString,
 * QByteArray or QUrl when an assertion fails.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <ostream>

// Readable Qt texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << (bytes.size() > 200 ? bytes.left(200) + "..." : bytes).toStdString() << '"';
}
inline void PrintTo(const QUrl& address, std::ostream* out) {
    *out << '<' << address.toString().toStdString() << '>';
}
