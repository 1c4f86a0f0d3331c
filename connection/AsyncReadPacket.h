#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One queued read of one of three kinds: whatever is available, an exact length, or up to and including a
// terminator. The buffer grows only as bytes arrive.
struct AsyncReadPacket {
    // A read to a terminator takes pre-buffered bytes first, then the stream in steps of this size.
    static constexpr quint64 preBufferStep = 256;
    // A read by length asks the stream for at most this much at once.
    static constexpr quint64 lengthStep = 64 * 1024;

    static AsyncReadPacket available(double timeout, qint64 tag, quint64 maxLength);
    static AsyncReadPacket toLength(quint64 length, double timeout, qint64 tag);
    static AsyncReadPacket toTerminator(const QByteArray& terminator, double timeout, qint64 tag,
                                        quint64 maxLength);

    bool isLengthRead() const { return readLength > 0; }
    bool isTerminatorRead() const { return !term.isEmpty(); }

    // How many bytes the next step asks of the stream.
    quint64 streamStepLength() const;
    // A read to a terminator continuing in bytes already buffered: how many of them to take, and whether
    // they end with the terminator. Only the bytes that could complete a terminator are searched.
    quint64 preBufferStepLength(QByteArrayView preBuffer, bool* completes) const;
    // The length up to and including the first terminator among the bytes done, searching from the first
    // that could complete one after previousDone bytes; 0 when there is none.
    quint64 terminatorEndSince(quint64 previousDone) const;

    // Room for `length` more bytes after those done.
    char* spaceFor(quint64 length);
    // The bytes done; the packet is spent.
    QByteArray takeData();

    QByteArray buffer;
    quint64 bytesDone = 0;
    quint64 maxLength = 0;  // 0 = none
    double timeout = -1;    // seconds, negative = none
    quint64 readLength = 0; // 0 = not a read by length
    QByteArray term;        // empty = not a read to a terminator
    qint64 tag = 0;
};
