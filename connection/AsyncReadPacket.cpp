/*
 * Does the arithmetic of one read: how much to ask for next, where to put it and whether a
 * terminator has come. The socket takes a step length, gets room from spaceFor, adds the bytes
 * received to bytesDone and repeats until the read is complete; takeData then ends it. Positions
 * count from the start of the read, and the caller's offset is added only where storage is
 * touched. Views from done and doneFrom last only until the storage changes.
 */
#include "connection/AsyncReadPacket.h"

#include <algorithm>

AsyncReadPacket AsyncReadPacket::available(double timeout, qint64 tag, quint64 maxLength) {
    AsyncReadPacket packet;
    packet.timeout = timeout;
    packet.tag = tag;
    packet.maxLength = maxLength;
    return packet;
}

AsyncReadPacket AsyncReadPacket::toLength(quint64 length, double timeout, qint64 tag) {
    AsyncReadPacket packet;
    packet.readLength = length;
    packet.timeout = timeout;
    packet.tag = tag;
    return packet;
}

AsyncReadPacket AsyncReadPacket::toTerminator(const QByteArray& terminator, double timeout, qint64 tag,
                                              quint64 maxLength) {
    AsyncReadPacket packet = available(timeout, tag, maxLength);
    packet.term = terminator;
    return packet;
}

// The buffer must not be null. Its length now is remembered, so callerRoom can notice a later
// change and takeData knows how far it may cut.
void AsyncReadPacket::useCallerBuffer(std::shared_ptr<QByteArray> callerBuffer, quint64 offset) {
    m_callerBuffer = std::move(callerBuffer);
    m_startOffset = offset;
    m_originalBufferLength = m_callerBuffer->size();
}

quint64 AsyncReadPacket::callerRoom() const {
    if (!m_callerBuffer || m_callerBuffer->size() != m_originalBufferLength)
        return 0;
    const quint64 used = m_startOffset + bytesDone;
    return quint64(m_originalBufferLength) > used ? quint64(m_originalBufferLength) - used : 0;
}

// A length read of 100000 bytes asks for 65536 and then 34464. Other reads ask for 256 at most,
// less near their limit or the end of the caller's buffer; a full buffer gives no room, which
// lifts that last bound and lets spaceFor grow it.
quint64 AsyncReadPacket::streamStepLength() const {
    if (isLengthRead())
        return std::min(readLength - bytesDone, lengthStep);
    quint64 length = preBufferStep;
    if (maxLength > 0)
        length = std::min(length, maxLength - bytesDone);
    if (const quint64 room = callerRoom(); room > 0)
        length = std::min(length, room);
    return length;
}

quint64 AsyncReadPacket::preBufferStepLength(QByteArrayView preBuffer, bool* completes) {
    // At most one byte less than the terminator can belong to a match begun earlier. With a
    // four-byte terminator, three kept bytes and a match at 0 in the window, 0 + 4 - 3 = 1 byte is
    // taken.
    const quint64 kept = std::min(quint64(term.size() - 1), bytesDone);
    quint64 share = quint64(preBuffer.size());
    if (maxLength > 0)
        share = std::min(share, maxLength - bytesDone);
    QByteArray window = doneFrom(bytesDone - kept).toByteArray();
    window.append(preBuffer.first(qsizetype(share)));
    const qsizetype found = window.indexOf(term);
    *completes = found >= 0;
    // Without a match everything buffered is taken, even past maxLength; the socket then sees that
    // the limit is reached.
    return *completes ? quint64(found + term.size()) - kept : quint64(preBuffer.size());
}

quint64 AsyncReadPacket::terminatorEndSince(quint64 previousDone) {
    const quint64 reach = quint64(term.size() - 1);
    // After 10 bytes and with a four-byte terminator the search starts at 7, the first place where
    // a match could have been incomplete before.
    const qsizetype from = qsizetype(previousDone > reach ? previousDone - reach : 0);
    const qsizetype found = done().indexOf(term, from);
    return found >= 0 ? quint64(found + term.size()) : 0;
}

QByteArrayView AsyncReadPacket::done() {
    QByteArray& bytes = storage();
    const qsizetype end = qsizetype(m_startOffset + bytesDone);
    if (bytes.size() < end)
        bytes.resize(end, '\0');
    return QByteArrayView(bytes).sliced(qsizetype(m_startOffset), qsizetype(bytesDone));
}

QByteArrayView AsyncReadPacket::doneFrom(quint64 length) {
    return done().sliced(qsizetype(length));
}

char* AsyncReadPacket::spaceFor(quint64 length) {
    QByteArray& bytes = storage();
    const qsizetype needed = qsizetype(m_startOffset + bytesDone + length);
    if (bytes.size() < needed)
        bytes.resize(needed);
    return bytes.data() + m_startOffset + bytesDone;
}

QByteArray AsyncReadPacket::takeData() {
    if (!m_callerBuffer) {
        // spaceFor made room for whole steps, so the unused tail has to go.
        buffer.truncate(qsizetype(bytesDone));
        return std::move(buffer);
    }
    done();
    QByteArray& bytes = *m_callerBuffer;
    // A buffer of 100 bytes read into from 90 on ends at 120 after 30 bytes, but stays at 100
    // after 5.
    const qsizetype end = std::max(qsizetype(m_startOffset + bytesDone), m_originalBufferLength);
    if (bytes.size() > end)
        bytes.truncate(end);
    return bytes.mid(qsizetype(m_startOffset), qsizetype(bytesDone));
}
