#include "collectors/MemoryStatCollector.h"

MemoryStatCollector::MemoryStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    config.addSampleMap = {
        {"t", 0},         {"to", 0},          {"total", 0},      // total
        {"f", 1},         {"free", 1},                           // free
        {"u", 2},                                                // used
        {"pi", 3},        {"pageins", 3},                        // page-ins
        {"po", 4},        {"pageouts", 4},                       // page-outs
        {"pif", 5},       {"pagesinsf", 5},                      // second page-in figure
        {"pof", 6},       {"pageoutsf", 6},                      // second page-out figure
        {"su", 7},        {"swapused", 7},                       // swap used
        {"st", 8},        {"swaptotal", 8},                      // swap total
        {"w", 10},        {"wired", 10},                         // wired
        {"a", 11},        {"active", 11},                        // active
        {"i", 12},        {"inactive", 12},                      // inactive
        {"c", 13},        {"compressed", 13},                    // compressed
        {"pressure", 14}, {"vt", 14},         {"buf", 14},       // pressure, virtual total or buffers
        {"ca", 15},       {"va", 15},         {"filecache", 15}, // cache, virtual active or file cache
        {"app", 16},      {"file", 16},                          // application or file memory
        {"ex", 17},                                              // executable
    };
}
