#include "platform/ReusedBuffer.h"

namespace ReusedBuffer {

void clear(QByteArray& bytes, qsizetype needed) {
    // A few kilobytes more are kept anyway: small requests vary by that much.
    constexpr qsizetype kSlack = 4096;
    if (bytes.isDetached() && bytes.capacity() <= 2 * needed + kSlack)
        bytes.resize(0);
    else
        bytes = QByteArray();
    bytes.reserve(needed);
}

} // namespace ReusedBuffer
