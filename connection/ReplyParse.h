#pragma once

#include "connection/Inflater.h"
#include "platform/XmlEventParser.h"

#include <QByteArrayList>
#include <QDeadlineTimer>

#include <optional>

// One reply, inflated when it is compressed and parsed a slice at a time, so that the event loop can run
// between slices however large the reply. A compressed reply is parsed only once it has inflated whole
// within the limit: one that does not adds nothing.
class ReplyParse {
public:
    // A slice works in pieces, looking at its deadline after each: this many bytes parsed, or inflated.
    static constexpr qsizetype parsedPieceBytes = 16 * 1024;
    static constexpr qsizetype inflatedPieceBytes = 128 * 1024;

    enum class Progress { More, Whole, Broken };

    ReplyParse(QByteArray data, bool compressed, qsizetype inflateLimit, XmlEventParser& parser,
               XmlEventParser::Handler& handler);
    // A reply left unfinished is abandoned; the elements it reported keep their effect.
    ~ReplyParse();
    ReplyParse(const ReplyParse&) = delete;
    ReplyParse& operator=(const ReplyParse&) = delete;

    // Works piece by piece until the deadline has passed, one piece at least.
    Progress slice(const QDeadlineTimer& deadline);
    // The bytes of the document parsed so far.
    qsizetype parsed() const { return m_parsed; }

private:
    Progress piece();
    Progress inflatePiece();
    Progress parsePiece();

    // The compressed reply while it inflates, then the document's blocks, parsed in order.
    QByteArrayList m_blocks;
    qsizetype m_block = 0;
    qsizetype m_inBlock = 0;
    qsizetype m_parsed = 0;
    std::optional<Inflater> m_inflater;
    XmlEventParser& m_parser;
    XmlEventParser::Handler& m_handler;
    Progress m_progress = Progress::More;
};
