#pragma once

#include <QByteArray>

// Buffers written again and again, such as the fetch request at every fetch, keep their memory between
// writes: megabytes allocated afresh each time cost a page fault for every page.
namespace ReusedBuffer {

// Empties `bytes` and makes room for `needed` bytes. The memory is kept unless another array shares it or
// it is far larger than `needed`, so that a buffer stays near the size its writes take.
void clear(QByteArray& bytes, qsizetype needed);

} // namespace ReusedBuffer
