#include "connection/ReplyParse.h"

ReplyParse::ReplyParse(QByteArray data, bool compressed, qsizetype inflateLimit, XmlEventParser& parser,
                       XmlEventParser::Handler& handler)
    : m_blocks{std::move(data)}
    , m_parser(parser)
    , m_handler(handler) {
    if (compressed)
        m_inflater.emplace(m_blocks.constFirst(), inflateLimit);
    else if (!m_parser.begin(m_handler))
        m_progress = Progress::Broken;
}

ReplyParse::~ReplyParse() {
    if (m_progress == Progress::More && !m_inflater)
        m_parser.abandon();
}

ReplyParse::Progress ReplyParse::slice(const QDeadlineTimer& deadline) {
    do
        m_progress = piece();
    while (m_progress == Progress::More && !deadline.hasExpired());
    return m_progress;
}

ReplyParse::Progress ReplyParse::piece() {
    if (m_progress != Progress::More)
        return m_progress;
    return m_inflater ? inflatePiece() : parsePiece();
}

ReplyParse::Progress ReplyParse::inflatePiece() {
    const Inflater::Progress progress = m_inflater->step(inflatedPieceBytes);
    if (progress == Inflater::Progress::More)
        return Progress::More;
    // The compressed bytes are let go here: only the document is held while it is filed.
    m_blocks = m_inflater->takeBlocks();
    m_inflater.reset();
    if (progress == Inflater::Progress::Failed || !m_parser.begin(m_handler))
        return Progress::Broken;
    return Progress::More;
}

ReplyParse::Progress ReplyParse::parsePiece() {
    // An empty document is fed as one empty last piece, which the parser finds broken.
    const QByteArrayView block =
        m_block < m_blocks.size() ? QByteArrayView(m_blocks.at(m_block)) : QByteArrayView();
    const qsizetype length = std::min(parsedPieceBytes, block.size() - m_inBlock);
    const QByteArrayView piece = block.sliced(m_inBlock, length);
    m_inBlock += length;
    m_parsed += length;
    const bool blockDone = m_inBlock == block.size();
    const bool last = blockDone && m_block + 1 >= m_blocks.size();
    if (!m_parser.feed(piece, last))
        return Progress::Broken;
    if (last)
        return Progress::Whole;
    if (blockDone) {
        // The parser has parsed what it was given, or copied the rest: the block can go.
        m_blocks[m_block] = QByteArray();
        ++m_block;
        m_inBlock = 0;
    }
    return Progress::More;
}
