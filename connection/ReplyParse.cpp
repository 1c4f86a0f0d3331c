#include "connection/ReplyParse.h"

ReplyParse::ReplyParse(QByteArray data, bool compressed, qsizetype inflateLimit, XmlEventParser& parser,
                       XmlEventParser::Handler& handler)
    : m_document(std::move(data))
    , m_parser(parser)
    , m_handler(handler) {
    if (compressed)
        m_inflater.emplace(m_document, inflateLimit);
    else if (!m_parser.begin(m_handler))
        m_progress = Progress::Broken;
}

ReplyParse::~ReplyParse() {
    if (m_progress == Progress::More && !m_inflater)
        m_parser.abandon();
}

ReplyParse::Progress ReplyParse::slice() {
    qsizetype budget = sliceBytes;
    if (m_progress == Progress::More && m_inflater)
        budget = inflateSlice();
    if (m_progress == Progress::More && !m_inflater && budget > 0)
        m_progress = parseSlice(budget);
    return m_progress;
}

qsizetype ReplyParse::inflateSlice() {
    const qsizetype before = m_inflater->produced();
    const Inflater::Progress progress = m_inflater->step(sliceBytes * inflatedPerParsed);
    const qsizetype budget = sliceBytes - (m_inflater->produced() - before) / inflatedPerParsed;
    if (progress == Inflater::Progress::More)
        return 0;
    // The compressed bytes are let go here: only the document is held while it is filed.
    m_document = progress == Inflater::Progress::Done ? m_inflater->takeOutput() : QByteArray();
    m_inflater.reset();
    if (progress == Inflater::Progress::Failed || !m_parser.begin(m_handler))
        m_progress = Progress::Broken;
    return budget;
}

ReplyParse::Progress ReplyParse::parseSlice(qsizetype budget) {
    const qsizetype length = std::min(budget, m_document.size() - m_parsed);
    const bool last = m_parsed + length == m_document.size();
    const QByteArrayView piece = QByteArrayView(m_document).sliced(m_parsed, length);
    m_parsed += length;
    if (!m_parser.feed(piece, last))
        return Progress::Broken;
    return last ? Progress::Whole : Progress::More;
}
