#pragma once

#include <cstddef>
#include <cstdint>
#include <expat.h>

// One expat parser for all the replies of a connection, reset between them. A header is read for the three
// attributes that frame a reply; a body goes through handlers that do nothing.
class ReplyParser {
public:
    struct Header {
        long type = -1;
        int64_t length = 0;
        bool compressed = false;
    };

    ReplyParser();
    ~ReplyParser();
    ReplyParser(const ReplyParser&) = delete;
    ReplyParser& operator=(const ReplyParser&) = delete;

    Header parseHeader(const char* data, size_t length);
    void parseBody(const char* data, size_t length);

private:
    void reset(XML_StartElementHandler start, XML_EndElementHandler end, void* userData);

    XML_Parser m_parser;
    // Drawn once: a reset parser would otherwise ask the system for a new one at every reply.
    unsigned long m_salt = 0;
};
