#pragma once

#include <QByteArray>

// zlib streams for reply bodies.
namespace Compression {

// The bytes as one zlib stream.
QByteArray deflate(const QByteArray& bytes);
// A small zlib stream that inflates to `inflatedSize` zero bytes (rounded up to whole MiB): a decompression
// bomb, made without compressing all of it.
QByteArray zeroBomb(qint64 inflatedSize);

} // namespace Compression
