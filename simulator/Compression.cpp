#include "simulator/Compression.h"

#include <algorithm>
#include <zlib.h>

namespace Compression {
namespace {

constexpr qint64 chunkSize = 1 << 20;

// Feeds the input with the given flush and answers what the stream put out.
QByteArray feed(z_stream& stream, const QByteArray& input, int flush) {
    QByteArray output;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    char buffer[16384];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        ::deflate(&stream, flush);
        output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return output;
}

} // namespace

QByteArray deflate(const QByteArray& bytes) {
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    QByteArray output = feed(stream, bytes, Z_FINISH);
    deflateEnd(&stream);
    return output;
}

QByteArray zeroBomb(qint64 inflatedSize) {
    const qint64 chunks = std::max<qint64>(1, (inflatedSize + chunkSize - 1) / chunkSize);
    const QByteArray zeros(chunkSize, '\0');
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // A full flush forgets the history, so every chunk after the first compresses to the same bytes: the
    // stream is the first chunk, copies of the second, an empty final block and the checksum.
    QByteArray output = feed(stream, zeros, Z_FULL_FLUSH);
    const QByteArray repeated = feed(stream, zeros, Z_FULL_FLUSH);
    deflateEnd(&stream);
    output.reserve(output.size() + repeated.size() * (chunks - 1) + 6);
    for (qint64 i = 1; i < chunks; ++i)
        output.append(repeated);
    output.append('\x03').append('\0');
    // Adler-32 of n zero bytes: the low sum stays 1, the high sum is n.
    const quint32 adler = (quint32((chunks * chunkSize) % 65521) << 16) | 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        output.append(char((adler >> shift) & 0xff));
    return output;
}

} // namespace Compression
