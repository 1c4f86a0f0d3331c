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

quint64 AsyncReadPacket::streamStepLength() const {
    if (isLengthRead())
        return std::min(readLength - bytesDone, lengthStep);
    if (maxLength > 0)
        return std::min(preBufferStep, maxLength - bytesDone);
    return preBufferStep;
}

quint64 AsyncReadPacket::preBufferStepLength(QByteArrayView preBuffer, bool* completes) const {
    const quint64 kept = std::min(quint64(term.size() - 1), bytesDone);
    quint64 share = quint64(preBuffer.size());
    if (maxLength > 0)
        share = std::min(share, maxLength - bytesDone);
    QByteArray window =
        QByteArrayView(buffer).sliced(qsizetype(bytesDone - kept), qsizetype(kept)).toByteArray();
    window.append(preBuffer.first(qsizetype(share)));
    const qsizetype found = window.indexOf(term);
    *completes = found >= 0;
    return *completes ? quint64(found + term.size()) - kept : quint64(preBuffer.size());
}

quint64 AsyncReadPacket::terminatorEndSince(quint64 previousDone) const {
    const quint64 reach = quint64(term.size() - 1);
    const qsizetype from = qsizetype(previousDone > reach ? previousDone - reach : 0);
    const qsizetype found = QByteArrayView(buffer).first(qsizetype(bytesDone)).indexOf(term, from);
    return found >= 0 ? quint64(found + term.size()) : 0;
}

char* AsyncReadPacket::spaceFor(quint64 length) {
    const qsizetype needed = qsizetype(bytesDone + length);
    if (buffer.size() < needed)
        buffer.resize(needed);
    return buffer.data() + bytesDone;
}

QByteArray AsyncReadPacket::takeData() {
    buffer.truncate(qsizetype(bytesDone));
    return std::move(buffer);
}
