#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The Internet checksum of RFC 1071 over the bytes, in network byte order as it is stored in a header.
quint16 internetChecksum(QByteArrayView bytes);
