/*
 * Adds the bytes as big-endian 16-bit words, an odd last byte padded with zero, folds the carries
 * and inverts.
 */
#include "nettools/InternetChecksum.h"

quint16 internetChecksum(QByteArrayView bytes) {
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += quint32(quint8(bytes[i])) << 8 | quint8(bytes[i + 1]);
    if (i < bytes.size())
        sum += quint32(quint8(bytes[i])) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}
