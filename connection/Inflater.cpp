/*
 * Wraps zlib's streaming decoder so that a caller can call step() until it answers Done or Failed
 * and then take the output. The constructor settles empty and unusable input at once, so the
 * stream exists only while there is work left. Each step fills the last block, adds blocks through
 * makeRoom() and stops at its budget, at the end of the data or at the limit.
 */
#include "connection/Inflater.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace {

// 15 window bits, plus 32 to detect a zlib or a gzip header.
constexpr int windowBits = 47;

} // namespace

Inflater::Inflater(QByteArrayView data, qsizetype outputLimit) : m_limit(outputLimit) {
    if (data.isEmpty()) {
        m_progress = Progress::Done;
        return;
    }
    // zlib counts its input in a uInt, so longer data could not be described to it.
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()) || m_limit <= 0) {
        m_progress = Progress::Failed;
        return;
    }
    m_stream = std::make_unique<z_stream_s>();
    m_stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    m_stream->avail_in = uInt(data.size());
    if (inflateInit2(m_stream.get(), windowBits) != Z_OK) {
        // The destructor ends any stream it finds, so one that was never initialised is dropped
        // here.
        m_stream.reset();
        m_progress = Progress::Failed;
        return;
    }
    m_blocks.append(QByteArray(std::min(m_limit, data.size() + data.size() / 2), Qt::Uninitialized));
}

Inflater::~Inflater() {
    if (m_stream)
        inflateEnd(m_stream.get());
}

void Inflater::makeRoom() {
    if (m_inLastBlock < m_blocks.constLast().size())
        return;
    // With 1000 bytes of input and a limit of 10000 the blocks are 1500, 1500, 3000 and 4000
    // bytes, the last one cut to what the limit leaves. The size is never zero, because a full
    // block came before and step() asks only below the limit.
    m_blocks.append(QByteArray(std::min(m_limit - m_produced, m_produced), Qt::Uninitialized));
    m_inLastBlock = 0;
}

Inflater::Progress Inflater::step(qsizetype budget) {
    if (m_progress != Progress::More)
        return m_progress;
    // A budget of zero or less counts as one byte, so every step makes progress. Input that is cut
    // short leaves inflate() nothing to do, and the status it then returns ends in fail().
    const qsizetype stepEnd = std::min(m_limit, m_produced + std::max<qsizetype>(budget, 1));
    int status = Z_OK;
    while (status == Z_OK && m_produced < stepEnd) {
        makeRoom();
        QByteArray& block = m_blocks.last();
        const qsizetype room = std::min(block.size() - m_inLastBlock, stepEnd - m_produced);
        m_stream->next_out = reinterpret_cast<Bytef*>(block.data() + m_inLastBlock);
        m_stream->avail_out = uInt(std::min(room, qsizetype(std::numeric_limits<uInt>::max())));
        const uInt offered = m_stream->avail_out;
        status = ::inflate(m_stream.get(), Z_SYNC_FLUSH);
        const qsizetype made = qsizetype(offered - m_stream->avail_out);
        m_inLastBlock += made;
        m_produced += made;
    }
    if (status == Z_STREAM_END) {
        const bool ended = inflateEnd(m_stream.get()) == Z_OK;
        m_stream.reset();
        if (!ended)
            return fail();
        // The end may be found only after a new block was begun for output that never came; the
        // empty block is removed to keep the promise of takeBlocks().
        m_blocks.last().truncate(m_inLastBlock);
        if (m_blocks.constLast().isEmpty())
            m_blocks.removeLast();
        m_progress = Progress::Done;
        return m_progress;
    }
    // A full output at the limit means that more would have come.
    if (status != Z_OK || m_produced == m_limit)
        return fail();
    return m_progress;
}

Inflater::Progress Inflater::fail() {
    if (m_stream)
        inflateEnd(m_stream.get());
    m_stream.reset();
    m_blocks.clear();
    m_progress = Progress::Failed;
    return m_progress;
}

QByteArrayList Inflater::takeBlocks() {
    // The blocks are moved out, so a second call answers an empty list although the state stays
    // Done.
    return m_progress == Progress::Done ? std::move(m_blocks) : QByteArrayList();
}

QByteArray Inflater::takeOutput() {
    const QByteArrayList blocks = takeBlocks();
    // A single block is handed on without joining, which avoids a copy.
    return blocks.size() == 1 ? blocks.first() : blocks.join();
}
