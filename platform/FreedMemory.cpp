#include "platform/FreedMemory.h"

#include <QElapsedTimer>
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
// Since the last hand-back, or the first filing.
thread_local QElapsedTimer sinceHandBack;

// Filing that goes on at the pace of the burst is no calm, however slow: a large reply after another on a
// loaded machine takes the room it frees again at once, and the walk would only stop the event loop.
bool burstGoesOn() {
    const qint64 period = filed - filedWhenWaiting;
    if (period >= FreedMemory::calmBytes)
        return true;
    const qint64 periodMs = std::chrono::milliseconds(FreedMemory::calmPeriod).count();
    const qint64 beforeMs = std::max<qint64>(1, sinceHandBack.elapsed() - periodMs);
    return 4 * double(period) / double(periodMs) >= double(filedWhenWaiting) / double(beforeMs);
}

void handBackWhenCalm() {
    if (burstGoesOn()) {
        filedWhenWaiting = filed;
        QTimer::singleShot(FreedMemory::calmPeriod, &handBackWhenCalm);
        return;
    }
    filed = 0;
    filedWhenWaiting = -1;
    sinceHandBack.start();
#if defined(__GLIBC__)
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    burstBytes = std::max(FreedMemory::smallestBurstBytes, qint64(heap.arena + heap.hblkhd) / 4);
#endif
}

} // namespace

void FreedMemory::noteFiled(qint64 bytes) {
    if (!sinceHandBack.isValid())
        sinceHandBack.start();
    filed += bytes;
    if (filed < burstBytes || filedWhenWaiting >= 0)
        return;
    filedWhenWaiting = filed;
    QTimer::singleShot(calmPeriod, &handBackWhenCalm);
}
