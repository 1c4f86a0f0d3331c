#pragma once

#include <cstdint>

// One slot of a ring, handed out by value. `values` points into the ring (or at shared zeros) and stays
// valid until the ring changes.
struct StatSample {
    double sampleID = 0;
    double time = 0;
    int32_t empty = 1;
    int32_t index = 0;
    const double* values = nullptr;
    int valueCount = 0;

    double value(int slot) const { return slot >= 0 && slot < valueCount ? values[slot] : 0; }
};
