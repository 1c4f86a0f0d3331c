#pragma once

#include <QByteArray>

// zlib streams for reply bodies.
namespace Compression {

// The bytes as one zlib stream.
QByteArray deflate(const QByteArray& bytes);
// A small zlib stream that inflates to `inflatedSize` zero bytes (rounded up to whole MiB): a decompression
// bomb, made without compressing all of it.
QByteArray zeroBomb(qint64 inflatedSize);
// The bytes as a zlib stream of stored blocks, uncompressed: a stream that is as long as what it inflates to.
QByteArray stored(const QByteArray& bytes);
// The longest content whose stored stream is no longer than `streamSize` bytes.
qint64 storedContentSize(qint64 streamSize);

} // namespace Compression
