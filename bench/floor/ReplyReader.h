#pragma once

#include "Inflater.h"
#include "ReplyParser.h"

#include <cstdint>
#include <string>

// Cuts the replies of one connection out of its bytes, as the agent frames them: an "ovk" element up to its
// end tag and, when that element announces one, a body of the announced length, compressed when it says so.
// Each is parsed as it completes.
class ReplyReader {
public:
    // The longest reply the floor accepts, before and after inflation.
    static constexpr int64_t limit = 64 << 20;

    // Takes the bytes as they arrive; answers how many replies they completed, or -1 when the stream can no
    // longer be replies.
    int append(const char* data, size_t length);

private:
    std::string m_buffer;
    size_t m_start = 0;
    // Where the search for the end of a header goes on.
    size_t m_searched = 0;
    // The length of the body being waited for; -1 while a header is.
    int64_t m_bodyLength = -1;
    bool m_compressed = false;
    ReplyParser m_parser;
    Inflater m_inflater{limit};
};
