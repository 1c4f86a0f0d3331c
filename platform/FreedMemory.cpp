#include "platform/FreedMemory.h"

#include <QTimer>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

thread_local qint64 filed = 0;
thread_local qint64 burstBytes = FreedMemory::smallestBurstBytes;
// What had been filed when the calm period began; -1 while none runs.
thread_local qint64 filedWhenWaiting = -1;

void handBackWhenCalm() {
    if (filed - filedWhenWaiting >= FreedMemory::calmBytes) {
        filedWhenWaiting = filed;
        QTimer::singleShot(FreedMemory::calmPeriod, &handBackWhenCalm);
        return;
    }
    filed = 0;
    filedWhenWaiting = -1;
#if defined(__GLIBC__)
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    burstBytes = std::max(FreedMemory::smallestBurstBytes, qint64(heap.arena + heap.hblkhd) / 4);
#endif
}

} // namespace

void FreedMemory::noteFiled(qint64 bytes) {
    filed += bytes;
    if (filed < burstBytes || filedWhenWaiting >= 0)
        return;
    filedWhenWaiting = filed;
    QTimer::singleShot(calmPeriod, &handBackWhenCalm);
}
