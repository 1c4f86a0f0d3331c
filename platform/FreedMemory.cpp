#include "platform/FreedMemory.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::noteFiled(qint64 bytes) {
    static std::atomic<qint64> sinceRelease = 0;
    if (sinceRelease.fetch_add(bytes) + bytes < releaseEvery)
        return;
    sinceRelease = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
