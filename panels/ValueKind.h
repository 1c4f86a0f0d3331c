#pragma once

#include <QString>

// A row's value column is prepared for one kind of value, 0 to 14: the kind gives the text shown before the
// first update and the widest text expected, which sizes the column. Other numbers give empty texts.
// Kind 6 is a rate drawn as a number and a smaller unit (see rateParts); its texts here are the two joined.
namespace ValueKind {

inline constexpr int kPercent = 0;
inline constexpr int kRateAttributed = 6;
// The rate whose text is the widest a rate column expects.
inline constexpr double kMeasuringRate = 931974348.8;

QString zeroText(int kind);
QString measuringText(int kind);
bool isAttributed(int kind);

} // namespace ValueKind
