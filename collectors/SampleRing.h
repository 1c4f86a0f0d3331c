#pragma once

#include "collectors/SampleIndexConfig.h"
#include "collectors/StatSample.h"

#include <cstdint>
#include <vector>

// The 602 slots of one storage mode, slot 0 newest. A loaded ring that never received a sample holds
// no memory: its slots read as cleared until the first write. Slot 0 sits at a moving head, so that a
// shift moves only the slots that must keep their contents, not the whole ring.
class SampleRing {
public:
    SampleIndexConfig config;

    // Makes the slots exist (all cleared) with the mode's interval and history index.
    void load(int mode, int valueCount);
    bool isLoaded() const { return config.valuesLoaded; }
    int valueCount() const { return m_valueCount; }

    enum class ClearStyle { Collector, Item };
    // Collector slots keep their time; item slots lose time and index too.
    void clear(ClearStyle style);

    // Moves every slot n places towards the old end; slots 0..n-1 keep what they held.
    void push(int n);

    StatSample slot(int index) const;
    // A cleared slot: identifier 0, empty, zero values.
    static StatSample clearedSample(int valueCount);
    double slotID(int index) const;
    // The first slot from the newest whose identifier matches.
    int findSlot(double sampleID) const;

    // Mutable parts of a slot for writers; the slot storage is created on the first call.
    struct SlotHeader {
        double sampleID;
        double time;
        int32_t empty;
        int32_t index;
    };
    SlotHeader& header(int index);
    double* values(int index);

    // The largest of 0 and value v over all slots.
    double peak(int v) const;

private:
    void allocate();
    bool hasStorage() const { return !m_headers.empty(); }
    // Where slot `index` is stored.
    int position(int index) const;
    void copySlot(int from, int to);

    int m_valueCount = 0;
    int m_head = 0;
    std::vector<SlotHeader> m_headers;
    std::vector<double> m_values;
};
