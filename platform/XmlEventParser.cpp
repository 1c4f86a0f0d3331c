#include "platform/XmlEventParser.h"

#include <QRandomGenerator>

#include <expat.h>

namespace {

struct ParseState {
    XML_Parser parser;
    XmlEventParser::Handler* handler;
    int depth = 0;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    if (++state->depth > XmlEventParser::maximumDepth) {
        XML_StopParser(state->parser, XML_FALSE);
        return;
    }
    state->handler->startElement(name, XmlAttributes(attributes));
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto* state = static_cast<ParseState*>(data);
    // The parser may still close the empty element that stopped it, which the handler never saw open.
    if (state->depth-- <= XmlEventParser::maximumDepth)
        state->handler->endElement(name);
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XML_StopParser(static_cast<ParseState*>(data)->parser, XML_FALSE);
}

} // namespace

XmlEventParser::~XmlEventParser() {
    drop();
}

bool XmlEventParser::parse(QByteArrayView document, Handler& handler) {
    XmlEventParser parser;
    return parser.parseDocument(document, handler);
}

// A parser fresh or reset, with the handlers and settings that a reset clears.
bool XmlEventParser::prepare() {
    if (!m_parser) {
        m_parser = XML_ParserCreate("UTF-8");
        if (!m_parser)
            return false;
        // Zero would have expat draw one of its own at every document.
        while (m_salt == 0)
            m_salt = (unsigned long)QRandomGenerator::system()->generate64();
    } else if (std::exchange(m_used, false) && !XML_ParserReset(m_parser, "UTF-8")) {
        drop();
        return prepare();
    }
    XML_SetHashSalt(m_parser, m_salt);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    return true;
}

void XmlEventParser::drop() {
    if (m_parser)
        XML_ParserFree(m_parser);
    m_parser = nullptr;
    m_used = false;
}

bool XmlEventParser::parseDocument(QByteArrayView document, Handler& handler) {
    if (m_parsing)
        return parse(document, handler);
    if (!prepare())
        return false;
    m_parsing = true;
    m_used = true;
    ParseState state{m_parser, &handler};
    XML_SetUserData(m_parser, &state);

    bool ok = true;
    const char* data = document.data();
    qsizetype remaining = document.size();
    // expat takes lengths as int: feed very large documents in pieces.
    constexpr qsizetype piece = 1 << 30;
    do {
        const qsizetype length = std::min(remaining, piece);
        remaining -= length;
        if (XML_Parse(m_parser, data, int(length), remaining == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        data += length;
    } while (remaining > 0);
    m_parsing = false;
    if (document.size() > keptParserLimit)
        drop();
    return ok;
}
