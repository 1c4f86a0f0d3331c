#pragma once

#include "connection/Inflater.h"
#include "platform/XmlEventParser.h"

#include <QByteArray>

#include <optional>

// One reply, inflated when it is compressed and parsed a slice at a time, so that the event loop can run
// between slices however large the reply. A compressed reply is parsed only once it has inflated whole
// within the limit: one that does not adds nothing.
class ReplyParse {
public:
    // The work of one slice: this many bytes parsed, or eight times as many inflated.
    static constexpr qsizetype sliceBytes = 256 * 1024;
    static constexpr qsizetype inflatedPerParsed = 8;

    enum class Progress { More, Whole, Broken };

    ReplyParse(QByteArray data, bool compressed, qsizetype inflateLimit, XmlEventParser& parser,
               XmlEventParser::Handler& handler);
    // A reply left unfinished is abandoned; the elements it reported keep their effect.
    ~ReplyParse();
    ReplyParse(const ReplyParse&) = delete;
    ReplyParse& operator=(const ReplyParse&) = delete;

    Progress slice();
    // The bytes of the document parsed so far.
    qsizetype parsed() const { return m_parsed; }

private:
    // What inflating leaves of the slice's budget.
    qsizetype inflateSlice();
    Progress parseSlice(qsizetype budget);

    QByteArray m_document;
    qsizetype m_parsed = 0;
    std::optional<Inflater> m_inflater;
    XmlEventParser& m_parser;
    XmlEventParser::Handler& m_handler;
    Progress m_progress = Progress::More;
};
