#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// One queued read of one of three kinds: whatever is available, an exact length, or up to and including a
// terminator. The bytes go into a buffer of the packet's own, which grows only as bytes arrive, or into a
// caller's buffer from an offset on, which grows only when the read needs more room than it has.
struct AsyncReadPacket {
    // A read to a terminator takes pre-buffered bytes first, then the stream in steps of this size.
    static constexpr quint64 preBufferStep = 256;
    // A read by length asks the stream for at most this much at once.
    static constexpr quint64 lengthStep = 64 * 1024;

    static AsyncReadPacket available(double timeout, qint64 tag, quint64 maxLength);
    static AsyncReadPacket toLength(quint64 length, double timeout, qint64 tag);
    static AsyncReadPacket toTerminator(const QByteArray& terminator, double timeout, qint64 tag,
                                        quint64 maxLength);
    // From now on the bytes go into the caller's buffer, after the offset.
    void useCallerBuffer(std::shared_ptr<QByteArray> callerBuffer, quint64 offset);

    bool isLengthRead() const { return readLength > 0; }
    bool isTerminatorRead() const { return !term.isEmpty(); }

    // How many bytes the next step asks of the stream.
    quint64 streamStepLength() const;
    // A read to a terminator continuing in bytes already buffered: how many of them to take, and whether
    // they end with the terminator. Only the bytes that could complete a terminator are searched.
    quint64 preBufferStepLength(QByteArrayView preBuffer, bool* completes);
    // The length up to and including the first terminator among the bytes done, searching from the first
    // that could complete one after previousDone bytes; 0 when there is none.
    quint64 terminatorEndSince(quint64 previousDone);
    // The bytes done from that length on.
    QByteArrayView doneFrom(quint64 length);

    // Room for `length` more bytes after those done.
    char* spaceFor(quint64 length);
    // The bytes done; the packet is spent. A caller's buffer that had to grow is cut back to the read's end,
    // or to its own first length when that is longer.
    QByteArray takeData();

    QByteArray buffer;
    quint64 bytesDone = 0;
    quint64 maxLength = 0;  // 0 = none
    double timeout = -1;    // seconds, negative = none
    quint64 readLength = 0; // 0 = not a read by length
    QByteArray term;        // empty = not a read to a terminator
    qint64 tag = 0;

private:
    QByteArray& storage() { return m_callerBuffer ? *m_callerBuffer : buffer; }
    // The bytes done so far, which a caller that shortened its buffer meanwhile gets back as zeros.
    QByteArrayView done();
    // The room a caller's buffer of unchanged length has left; 0 for an own buffer.
    quint64 callerRoom() const;

    std::shared_ptr<QByteArray> m_callerBuffer;
    quint64 m_startOffset = 0;
    qsizetype m_originalBufferLength = 0;
};
