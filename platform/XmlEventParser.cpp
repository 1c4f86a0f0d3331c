#include "platform/XmlEventParser.h"

#include <QRandomGenerator>

#include <expat.h>

namespace {

const XML_Memory_Handling_Suite budgetedMemory = {&XmlMemoryBudget::allocate, &XmlMemoryBudget::reallocate,
                                                  &XmlMemoryBudget::release};

} // namespace

void XMLCALL XmlEventParser::onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<State*>(data);
    if (++state->depth > XmlEventParser::maximumDepth) {
        XML_StopParser(state->parser, XML_FALSE);
        return;
    }
    state->handler->startElement(name, XmlAttributes(attributes));
}

void XMLCALL XmlEventParser::onEnd(void* data, const XML_Char* name) {
    auto* state = static_cast<State*>(data);
    // The parser may still close the empty element that stopped it, which the handler never saw open.
    if (state->depth-- <= XmlEventParser::maximumDepth)
        state->handler->endElement(name);
}

void XMLCALL XmlEventParser::onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XML_StopParser(static_cast<State*>(data)->parser, XML_FALSE);
}

XmlEventParser::~XmlEventParser() {
    drop();
}

bool XmlEventParser::parse(QByteArrayView document, Handler& handler) {
    XmlEventParser parser;
    return parser.parseDocument(document, handler);
}

// A parser fresh or reset, with the handlers and settings that a reset clears.
bool XmlEventParser::prepare() {
    const XmlMemoryBudget::Charge charge(m_memory);
    if (!m_parser) {
        m_parser = XML_ParserCreate_MM("UTF-8", &budgetedMemory, nullptr);
        if (!m_parser)
            return false;
        // Zero would have expat draw one of its own at every document.
        while (m_salt == 0)
            m_salt = (unsigned long)QRandomGenerator::system()->generate64();
    }
    XML_SetHashSalt(m_parser, m_salt);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    return true;
}

void XmlEventParser::drop() {
    const XmlMemoryBudget::Charge charge(m_memory);
    if (m_parser)
        XML_ParserFree(m_parser);
    m_parser = nullptr;
}

bool XmlEventParser::parseDocument(QByteArrayView document, Handler& handler) {
    if (m_parsing)
        return parse(document, handler);
    if (!begin(handler))
        return false;
    // expat copies what it is given into its buffer, which counts toward its memory: feed large documents in
    // pieces. A token may span them; this one is not held to the token limit.
    constexpr qsizetype piece = 4 << 20;
    for (qsizetype from = 0;; from += piece) {
        const qsizetype length = std::min(document.size() - from, piece);
        const bool last = from + length == document.size();
        const bool ok = parsePiece(document.sliced(from, length), last);
        if (!ok || last) {
            end();
            return ok;
        }
    }
}

bool XmlEventParser::begin(Handler& handler) {
    if (m_parsing || !prepare())
        return false;
    m_parsing = true;
    m_documentSize = 0;
    m_tokenStart = 0;
    m_state = State{m_parser, &handler};
    XML_SetUserData(m_parser, &m_state);
    return true;
}

bool XmlEventParser::feed(QByteArrayView piece, bool last) {
    if (!m_parsing)
        return false;
    bool ok = parsePiece(piece, last);
    if (ok && !last)
        ok = tokenWithinLimit();
    if (!ok || last)
        end();
    return ok;
}

bool XmlEventParser::parsePiece(QByteArrayView piece, bool last) {
    m_documentSize += piece.size();
    const XmlMemoryBudget::Charge charge(m_memory);
    m_feeding = true;
    const bool ok = XML_Parse(m_parser, piece.data(), int(piece.size()), last) == XML_STATUS_OK;
    m_feeding = false;
    return ok;
}

// After a piece, expat's position is where its unfinished token begins; while it tells none, the token is
// the one it last told of.
bool XmlEventParser::tokenWithinLimit() {
    const XML_Index start = XML_GetCurrentByteIndex(m_parser);
    if (start >= 0)
        m_tokenStart = qsizetype(start);
    return m_documentSize - m_tokenStart <= maximumTokenBytes;
}

void XmlEventParser::abandon() {
    if (!m_parsing)
        return;
    // From a handler: the parser in use stops, and the feed ends the document when it returns.
    if (m_feeding)
        XML_StopParser(m_parser, XML_FALSE);
    else
        end();
}

// The reset runs as the document ends, while what it frees (a node for every name the document used) is
// still in the cache; at the start of the next document it would miss at each one.
void XmlEventParser::end() {
    m_parsing = false;
    if (m_documentSize > keptParserLimit || m_memory.held() > keptParserLimit) {
        drop();
        return;
    }
    const XmlMemoryBudget::Charge charge(m_memory);
    if (!XML_ParserReset(m_parser, "UTF-8"))
        drop();
}
