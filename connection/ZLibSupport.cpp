#include "connection/ZLibSupport.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace {

// 15 window bits, plus 32 to detect a zlib or a gzip header.
constexpr int windowBits = 47;

} // namespace

std::optional<QByteArray> ZLibSupport::inflate(QByteArrayView data, qsizetype outputLimit) {
    if (data.isEmpty())
        return QByteArray();
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()) || outputLimit <= 0)
        return std::nullopt;
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return std::nullopt;

    QByteArray output(std::min(outputLimit, data.size() + data.size() / 2), Qt::Uninitialized);
    qsizetype produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == output.size()) {
            if (output.size() == outputLimit) {
                status = Z_MEM_ERROR;
                break;
            }
            // Geometric growth: a large body costs a few passes, not one per input-sized step.
            output.resize(std::min(outputLimit, output.size() * 2));
        }
        const qsizetype room =
            std::min(output.size() - produced, qsizetype(std::numeric_limits<uInt>::max()));
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
        stream.avail_out = uInt(room);
        status = ::inflate(&stream, Z_SYNC_FLUSH);
        produced += room - qsizetype(stream.avail_out);
    }
    const bool ended = inflateEnd(&stream) == Z_OK;
    if (status != Z_STREAM_END || !ended)
        return std::nullopt;
    output.truncate(produced);
    return output;
}
