#pragma once

#include <QByteArray>

// One queued write.
struct AsyncWritePacket {
    QByteArray buffer;
    quint64 bytesDone = 0;
    qint64 tag = 0;
    double timeout = -1; // seconds, negative = none
};
