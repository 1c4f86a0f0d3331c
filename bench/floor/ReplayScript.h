#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What the floor replays, as one stream: first the agents it connects to, then every request of the client
// under test with the time at which to send it.
//
//     agent <index> <port>\n
//     request <index> <microseconds since 1970> <length>\n<length bytes of the request>
namespace ReplayScript {

struct Agent {
    int index;
    uint16_t port;
};

struct Request {
    int index;
    int64_t due;
    std::string bytes;
};

using Entry = std::variant<Agent, Request>;

std::string agentLine(int index, uint16_t port);
std::string requestRecord(int index, int64_t due, std::string_view bytes);

// Cuts the entries out of the stream, however it arrives split.
class Reader {
public:
    void append(const char* data, size_t length);
    // The next whole entry; none while it is incomplete, or once the stream has proved broken.
    std::optional<Entry> next();
    bool failed() const { return m_failed; }

private:
    std::string m_buffer;
    size_t m_start = 0;
    bool m_failed = false;
};

} // namespace ReplayScript
