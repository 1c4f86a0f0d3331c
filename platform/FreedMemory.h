#pragma once

#include <QtGlobal>

#include <chrono>

// Filing replies frees most of what it allocates, while the samples it stores stay: rings grow by steps,
// each leaving its former storage behind among rings of other servers. The heap can reuse that room but
// not give it back, so after a burst of history for many servers a process would keep a large share of
// its peak for good. After a burst the free room is handed back to the system. That walks the whole heap
// (a few hundred milliseconds once hundreds of servers have filled their history), so it waits for a burst
// to end.
namespace FreedMemory {

// Reply bytes filed since the last hand-back that make a burst: a quarter of the heap as the last hand-back
// left it, so that the walk costs little beside the filing that called for it, and at least this much.
constexpr qint64 smallestBurstBytes = 8 << 20;
// A burst has ended when less than this is filed during the calm period, at less than a quarter of the
// pace of the burst.
constexpr qint64 calmBytes = 16 << 20;
constexpr std::chrono::seconds calmPeriod{5};

// Counts bytes of replies filed on this thread, whose event loop runs the hand-back; a large reply counts
// as it is filed, a slice at a time.
void noteFiled(qint64 bytes);

} // namespace FreedMemory
