#include "ReplayScript.h"

#include <cinttypes>
#include <cstdio>

namespace ReplayScript {
namespace {

// Longer than any request of the client: what does not fit is not a script.
constexpr size_t longestRecord = 1 << 20;

} // namespace

std::string agentLine(int index, uint16_t port) {
    return "agent " + std::to_string(index) + ' ' + std::to_string(port) + '\n';
}

std::string requestRecord(int index, int64_t due, std::string_view bytes) {
    std::string record = "request " + std::to_string(index) + ' ' + std::to_string(due) + ' ' +
                         std::to_string(bytes.size()) + '\n';
    record += bytes;
    return record;
}

void Reader::append(const char* data, size_t length) {
    // Consumed bytes go once they are the larger part, so that a long stream costs no quadratic moves.
    if (m_start > m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, length);
}

std::optional<Entry> Reader::next() {
    if (m_failed)
        return std::nullopt;
    const size_t end = m_buffer.find('\n', m_start);
    if (end == std::string::npos) {
        m_failed = m_buffer.size() - m_start > longestRecord;
        return std::nullopt;
    }
    const std::string line = m_buffer.substr(m_start, end - m_start);
    int index = 0;
    unsigned port = 0;
    int64_t due = 0;
    size_t length = 0;
    if (std::sscanf(line.c_str(), "agent %d %u", &index, &port) == 2 && port <= UINT16_MAX) {
        m_start = end + 1;
        return Agent{index, uint16_t(port)};
    }
    if (std::sscanf(line.c_str(), "request %d %" SCNd64 " %zu", &index, &due, &length) != 3 ||
        length > longestRecord) {
        m_failed = true;
        return std::nullopt;
    }
    if (m_buffer.size() - (end + 1) < length)
        return std::nullopt;
    Request request{index, due, m_buffer.substr(end + 1, length)};
    m_start = end + 1 + length;
    return request;
}

} // namespace ReplayScript
