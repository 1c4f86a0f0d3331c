#pragma once

#include "platform/XmlAttributes.h"
#include "platform/XmlMemoryBudget.h"

#include <QByteArrayView>

#include <memory>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

// An event-driven XML parser (expat) with namespaces and external entities off. A document type
// declaration stops the parse: no reply of ours has one, and entity tricks must not cost memory. So does an
// element nested deeper than any document of ours goes: each open level costs memory and a handler's work.
// So does a document that would take the parser's memory past its budget, as one of endless distinct names.
//
// Parsers are reused, reset between documents: making one for each document costs allocations and a system
// call for its hash salt. An object holds one only while a document is under way; between documents it goes
// back to a few kept idle by the thread, so that a connection waiting for its next reply holds none.
class XmlEventParser {
public:
    // Levels of elements, the root being 1. Replies go five deep.
    static constexpr int maximumDepth = 32;
    // What a parser may hold: its buffer, the names a document uses and their tables. The largest real reply
    // takes a few MiB.
    static constexpr qsizetype memoryBudget = 32 << 20;
    // After a document larger than this, or one that left the parser holding more than this, the parser is
    // made anew, so that the room it grew for it goes.
    static constexpr qsizetype keptParserLimit = 1 << 20;
    // Idle parsers kept by a thread: as many as documents are commonly under way at once.
    static constexpr int keptIdleParsers = 4;
    // expat scans a token (a start tag with its attributes, a comment, a name) again from its start with
    // every piece that does not complete it, so a huge one costs time quadratic in its length. No token of
    // ours comes near this; one still open with more bytes than this fed ends the document as a fault.
    static constexpr qsizetype maximumTokenBytes = 1 << 20;

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
        virtual void endElement(std::string_view name) { (void)name; }
    };

    XmlEventParser();
    ~XmlEventParser();
    XmlEventParser(const XmlEventParser&) = delete;
    XmlEventParser& operator=(const XmlEventParser&) = delete;

    // Parses the whole document; answers false at the first fault, an element too deep included. Elements
    // reported before the fault keep their effect. A handler may parse another document meanwhile.
    bool parseDocument(QByteArrayView document, Handler& handler);
    // The same in pieces, so that other work can run between them: begin, then feed the pieces in order,
    // the last one marked, each shorter than 2 GiB. A fault ends the document, a token too long among them;
    // so does abandon, which a handler may call too. Meanwhile parseDocument calls use a parser of their own.
    bool begin(Handler& handler);
    bool feed(QByteArrayView piece, bool last);
    void abandon();
    // The same with a parser of its own.
    static bool parse(QByteArrayView document, Handler& handler);

private:
    // An expat parser with the budget that its memory is charged to.
    struct Expat;

    static std::vector<std::unique_ptr<Expat>>& idleParsers();
    bool prepare();
    bool parsePiece(QByteArrayView piece, bool last);
    bool tokenWithinLimit();
    void drop();

    struct State {
        XML_ParserStruct* parser = nullptr;
        Handler* handler = nullptr;
        int depth = 0;
    };
    static void onStart(void* data, const char* name, const char** attributes);
    static void onEnd(void* data, const char* name);
    static void onDoctype(void* data, const char*, const char*, const char*, int);
    void end();

    std::unique_ptr<Expat> m_expat;
    State m_state;
    qsizetype m_documentSize = 0;
    // Where the token that expat has not finished begins, as far as it last told.
    qsizetype m_tokenStart = 0;
    bool m_parsing = false;
    bool m_feeding = false;
};
