#include "platform/XmlEventParser.h"

#include <QRandomGenerator>

#include <expat.h>
#include <vector>

namespace {

const XML_Memory_Handling_Suite budgetedMemory = {&XmlMemoryBudget::allocate, &XmlMemoryBudget::reallocate,
                                                  &XmlMemoryBudget::release};

} // namespace

struct XmlEventParser::Expat {
    Expat() {
        const XmlMemoryBudget::Charge charge(memory);
        parser = XML_ParserCreate_MM("UTF-8", &budgetedMemory, nullptr);
        // Zero would have expat draw one of its own at every document.
        while (salt == 0)
            salt = (unsigned long)QRandomGenerator::system()->generate64();
    }
    ~Expat() {
        const XmlMemoryBudget::Charge charge(memory);
        if (parser)
            XML_ParserFree(parser);
    }
    Expat(const Expat&) = delete;
    Expat& operator=(const Expat&) = delete;

    XmlMemoryBudget memory{memoryBudget};
    XML_ParserStruct* parser = nullptr;
    unsigned long salt = 0;
};

std::vector<std::unique_ptr<XmlEventParser::Expat>>& XmlEventParser::idleParsers() {
    thread_local std::vector<std::unique_ptr<Expat>> idle;
    return idle;
}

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

XmlEventParser::XmlEventParser() = default;

XmlEventParser::~XmlEventParser() {
    drop();
}

bool XmlEventParser::parse(QByteArrayView document, Handler& handler) {
    XmlEventParser parser;
    return parser.parseDocument(document, handler);
}

// A parser fresh or reset (an idle one), with the handlers and settings that a reset clears.
bool XmlEventParser::prepare() {
    if (idleParsers().empty()) {
        m_expat = std::make_unique<Expat>();
    } else {
        m_expat = std::move(idleParsers().back());
        idleParsers().pop_back();
    }
    if (!m_expat->parser) {
        drop();
        return false;
    }
    const XmlMemoryBudget::Charge charge(m_expat->memory);
    XML_Parser parser = m_expat->parser;
    XML_SetHashSalt(parser, m_expat->salt);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    return true;
}

void XmlEventParser::drop() {
    m_expat.reset();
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
    m_state = State{m_expat->parser, &handler};
    XML_SetUserData(m_expat->parser, &m_state);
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
    const XmlMemoryBudget::Charge charge(m_expat->memory);
    m_feeding = true;
    const bool ok = XML_Parse(m_expat->parser, piece.data(), int(piece.size()), last) == XML_STATUS_OK;
    m_feeding = false;
    return ok;
}

// After a piece, expat's position is where its unfinished token begins; while it tells none, the token is
// the one it last told of.
bool XmlEventParser::tokenWithinLimit() {
    const XML_Index start = XML_GetCurrentByteIndex(m_expat->parser);
    if (start >= 0)
        m_tokenStart = qsizetype(start);
    return m_documentSize - m_tokenStart <= maximumTokenBytes;
}

void XmlEventParser::abandon() {
    if (!m_parsing)
        return;
    // From a handler: the parser in use stops, and the feed ends the document when it returns.
    if (m_feeding)
        XML_StopParser(m_expat->parser, XML_FALSE);
    else
        end();
}

// An idle parser is reset as its document ends, while what the reset frees (a node for every name the
// document used) is still in the cache; at the start of the next document it would miss at each one.
void XmlEventParser::end() {
    m_parsing = false;
    if (m_documentSize <= keptParserLimit && m_expat->memory.held() <= keptParserLimit &&
        idleParsers().size() < size_t(keptIdleParsers)) {
        const XmlMemoryBudget::Charge charge(m_expat->memory);
        if (XML_ParserReset(m_expat->parser, "UTF-8"))
            idleParsers().push_back(std::move(m_expat));
    }
    drop();
}
