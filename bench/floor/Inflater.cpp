#include "Inflater.h"

#include <algorithm>

namespace {

// 15 window bits, plus 32: a zlib or a gzip header, whichever comes.
constexpr int anyHeader = 47;
constexpr size_t firstOutput = 64 * 1024;

} // namespace

Inflater::Inflater(size_t limit) : m_limit(limit) {
    inflateInit2(&m_stream, anyHeader);
}

Inflater::~Inflater() {
    inflateEnd(&m_stream);
}

bool Inflater::inflate(const char* data, size_t length) {
    inflateReset(&m_stream);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_stream.avail_in = uInt(length);
    size_t produced = 0;
    for (;;) {
        if (produced == m_output.size()) {
            if (m_output.size() >= m_limit)
                return false;
            m_output.resize(std::min(m_limit, std::max(firstOutput, 2 * m_output.size())));
        }
        m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data() + produced);
        m_stream.avail_out = uInt(m_output.size() - produced);
        const int result = ::inflate(&m_stream, Z_NO_FLUSH);
        produced = m_output.size() - m_stream.avail_out;
        if (result == Z_STREAM_END) {
            m_size = produced;
            return true;
        }
        // Z_BUF_ERROR: the data ended before the stream did.
        if (result != Z_OK)
            return false;
    }
}
