#pragma once

#include "collectors/StatCollector.h"

// The 1-, 5- and 15-minute load averages of a server, in slots 0 to 2.
class LoadStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "load";
    static constexpr int kSampleCount = 3;

    LoadStatCollector();
};
