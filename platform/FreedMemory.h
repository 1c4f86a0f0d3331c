#pragma once

#include <QtGlobal>

// Filing replies frees most of what it allocates, while the samples it stores stay: rings grow by steps,
// each leaving its former storage behind among rings of other servers. The heap can reuse that room but
// not give it back, so after a burst of history for many servers a process would keep a large share of
// its peak for good. Now and then the free room is handed back to the system.
namespace FreedMemory {

// Reply bytes filed between two hand-backs: rare enough to cost nothing beside the parsing.
constexpr qint64 releaseEvery = 16 << 20;

// Counts bytes of replies filed; hands the free room back once enough have been.
void noteFiled(qint64 bytes);

} // namespace FreedMemory
