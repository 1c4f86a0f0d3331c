#pragma once

#include "collectors/SampleIndexConfig.h"
#include "collectors/StatSample.h"

#include <cstdint>
#include <vector>

// The 602 slots of one storage mode, slot 0 newest. Only the newest slots that ever held anything are
// stored; the older ones read as cleared, so a ring costs memory for the samples written into it, not for
// 602 slots at the first one. Slot 0 sits at a moving head, so that a shift moves only the slots that must
// keep their contents, not the whole ring.
class SampleRing {
public:
    SampleIndexConfig config;

    // Makes the slots exist (all cleared) with the mode's interval and history index.
    void load(int mode, int valueCount);
    bool isLoaded() const { return config.valuesLoaded; }
    int valueCount() const { return m_valueCount; }
    // The newest slots that are stored; every slot from here on reads as cleared.
    int storedSlots() const { return m_size; }

    enum class ClearStyle { Collector, Item };
    // Collector slots keep their time; item slots lose time and index too, and their storage.
    void clear(ClearStyle style);

    // Moves every slot n places towards the old end; slots 0..n-1 keep what they held.
    void push(int n);

    StatSample slot(int index) const;
    // A cleared slot: identifier 0, empty, zero values.
    static StatSample clearedSample(int valueCount);
    double slotID(int index) const;
    // The first slot from the newest whose identifier matches; -1 when none does.
    int findSlot(double sampleID) const;
    // The lowest and the highest identifier stored; an empty range (low above high) when none is.
    std::pair<double, double> storedRange() const;

    // Mutable parts of a slot for writers; the slots up to this one are stored from the first call on.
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
    // Stores no slot.
    void release();
    // Stores at least `slots` slots, growing the storage by doubling.
    void reserve(int slots);
    // Where slot `index` is stored.
    int position(int index) const;
    void copySlot(int from, int to);
    void clearSlot(int index);
    // Makes the slots from the stored ones up to `index` stored, cleared.
    void extendTo(int index);
    const SlotHeader& storedHeader(int index) const { return m_headers[size_t(position(index))]; }
    // Lookups by identifier: whether the stored identifiers never rise from slot 0 on, worked out again
    // after the ring changed, and for a ring where they do, its slots ordered by identifier.
    bool isDescending() const;
    int findInDisorder(double sampleID) const;
    void changed() { m_orderKnown = false; }

    int m_valueCount = 0;
    int m_head = 0;
    int m_size = 0;
    int m_capacity = 0;
    std::vector<SlotHeader> m_headers;
    std::vector<double> m_values;

    mutable bool m_orderKnown = false;
    mutable bool m_descending = true;
    struct IdentifiedSlot {
        double sampleID;
        int slot;
    };
    mutable std::vector<IdentifiedSlot> m_byIdentifier;
};
