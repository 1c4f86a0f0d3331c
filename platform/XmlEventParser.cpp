#include "platform/XmlEventParser.h"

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

bool XmlEventParser::parse(QByteArrayView document, Handler& handler) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    ParseState state{parser, &handler};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = true;
    const char* data = document.data();
    qsizetype remaining = document.size();
    // expat takes lengths as int: feed very large documents in pieces.
    constexpr qsizetype piece = 1 << 30;
    do {
        const qsizetype length = std::min(remaining, piece);
        remaining -= length;
        if (XML_Parse(parser, data, int(length), remaining == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        data += length;
    } while (remaining > 0);
    XML_ParserFree(parser);
    return ok;
}
