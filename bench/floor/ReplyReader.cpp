#include "ReplyReader.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view headerEnd = "</ovk>";
constexpr long bodyFollows = 105;

} // namespace

int ReplyReader::append(const char* data, size_t length) {
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = m_searched = 0;
    } else if (m_start > m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_searched = m_searched > m_start ? m_searched - m_start : 0;
        m_start = 0;
    }
    m_buffer.append(data, length);

    int completed = 0;
    for (;;) {
        const size_t held = m_buffer.size() - m_start;
        if (m_bodyLength < 0) {
            const size_t end = m_buffer.find(headerEnd, std::max(m_start, m_searched));
            if (end == std::string::npos) {
                m_searched = m_buffer.size() - std::min(m_buffer.size(), headerEnd.size() - 1);
                return held > size_t(limit) ? -1 : completed;
            }
            const size_t size = end + headerEnd.size() - m_start;
            const ReplyParser::Header header = m_parser.parseHeader(m_buffer.data() + m_start, size);
            m_start += size;
            if (header.type == bodyFollows && header.length != 0) {
                if (header.length < 0 || header.length > limit)
                    return -1;
                m_bodyLength = header.length;
                m_compressed = header.compressed;
            } else {
                ++completed;
            }
        } else {
            if (held < size_t(m_bodyLength))
                return completed;
            const char* body = m_buffer.data() + m_start;
            if (!m_compressed)
                m_parser.parseBody(body, size_t(m_bodyLength));
            else if (m_inflater.inflate(body, size_t(m_bodyLength)))
                m_parser.parseBody(m_inflater.data(), m_inflater.size());
            m_start += size_t(m_bodyLength);
            m_bodyLength = -1;
            ++completed;
        }
    }
}
