#include "ReplyParser.h"

#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace {

void XMLCALL readHeader(void* userData, const XML_Char* name, const XML_Char** attributes) {
    if (std::strcmp(name, "ovk") != 0)
        return;
    auto& header = *static_cast<ReplyParser::Header*>(userData);
    for (; attributes[0]; attributes += 2) {
        if (std::strcmp(attributes[0], "type") == 0)
            header.type = std::strtol(attributes[1], nullptr, 10);
        else if (std::strcmp(attributes[0], "length") == 0)
            header.length = std::strtoll(attributes[1], nullptr, 10);
        else if (std::strcmp(attributes[0], "c") == 0)
            header.compressed = true;
    }
}

void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}

} // namespace

ReplyParser::ReplyParser() : m_parser(XML_ParserCreate(nullptr)) {
    if (getrandom(&m_salt, sizeof m_salt, 0) != sizeof m_salt)
        m_salt = 1;
}

ReplyParser::~ReplyParser() {
    XML_ParserFree(m_parser);
}

ReplyParser::Header ReplyParser::parseHeader(const char* data, size_t length) {
    Header header;
    reset(readHeader, nullptr, &header);
    XML_Parse(m_parser, data, int(length), XML_TRUE);
    return header;
}

void ReplyParser::parseBody(const char* data, size_t length) {
    reset(ignoreStart, ignoreEnd, nullptr);
    XML_Parse(m_parser, data, int(length), XML_TRUE);
}

void ReplyParser::reset(XML_StartElementHandler start, XML_EndElementHandler end, void* userData) {
    XML_ParserReset(m_parser, nullptr);
    XML_SetHashSalt(m_parser, m_salt);
    XML_SetElementHandler(m_parser, start, end);
    XML_SetUserData(m_parser, userData);
}
