#include "simulator/Compression.h"

#include <algorithm>
#include <zlib.h>

namespace Compression {
namespace {

constexpr qint64 chunkSize = 1 << 20;
constexpr qint64 storedBlock = 65535;
// A stream's header and checksum, and each stored block's header.
constexpr qint64 streamOverhead = 6;
constexpr qint64 blockOverhead = 5;

void appendBigEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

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
    appendBigEndian(output, adler);
    return output;
}

QByteArray stored(const QByteArray& bytes) {
    const qint64 blocks = std::max<qint64>(1, (bytes.size() + storedBlock - 1) / storedBlock);
    QByteArray output;
    output.reserve(bytes.size() + streamOverhead + blocks * blockOverhead);
    // Deflate with a 32 KiB window and no preset dictionary; the check bits make the pair a multiple of 31.
    output.append('\x78').append('\x01');
    for (qint64 block = 0; block < blocks; ++block) {
        const qint64 start = block * storedBlock;
        const quint16 length = quint16(std::min(storedBlock, bytes.size() - start));
        output.append(char(block == blocks - 1 ? 1 : 0));
        output.append(char(length & 0xff)).append(char(length >> 8));
        output.append(char(~length & 0xff)).append(char((~length >> 8) & 0xff));
        output.append(bytes.constData() + start, length);
    }
    appendBigEndian(
        output, quint32(adler32_z(adler32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                                  size_t(bytes.size()))));
    return output;
}

qint64 storedContentSize(qint64 streamSize) {
    const qint64 blocks = std::max<qint64>(
        1, (streamSize - streamOverhead + storedBlock + blockOverhead - 1) / (storedBlock + blockOverhead));
    return std::max<qint64>(
        0, std::min(streamSize - streamOverhead - blocks * blockOverhead, blocks * storedBlock));
}

} // namespace Compression
