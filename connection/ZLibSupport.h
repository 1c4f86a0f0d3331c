#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ZLibSupport {

// Inflates zlib or gzip data (the header tells which). Nothing when the data is damaged or cut short, or
// when it would inflate to more than outputLimit bytes. Empty data comes back empty.
std::optional<QByteArray> inflate(QByteArrayView data, qsizetype outputLimit);

} // namespace ZLibSupport
