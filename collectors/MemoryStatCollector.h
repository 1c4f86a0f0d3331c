#pragma once

#include "collectors/StatCollector.h"

// The memory figures of a server, 19 slots per sample. Each server platform reports its own set under its
// own names, so several names share a slot; slots 9 and 18 have no name and stay unfilled.
class MemoryStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "memory";
    static constexpr int kSampleCount = 19;

    MemoryStatCollector();
};
