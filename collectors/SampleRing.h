#pragma once

#include "collectors/SampleIndexConfig.h"
#include "collectors/SampleRingAccount.h"
#include "collectors/StatSample.h"

#include <cstdint>
#include <vector>

class StatCollectorItem;

// The 602 slots of one storage mode, slot 0 newest. Only the newest slots that ever held anything are
// stored; the older ones read as cleared, so a ring costs memory for the samples written into it, not for
// 602 slots at the first one. Slot 0 sits at a moving head, so that a shift moves only the slots that must
// keep their contents, not the whole ring. What the ring holds is counted in its collector's account; its
// holder asks the server's budget for room before the ring grows.
class SampleRing {
public:
    SampleIndexConfig config;

    SampleRing() = default;
    ~SampleRing();
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    // Makes the slots exist (all cleared) with the mode's interval and history index.
    void load(int mode, int valueCount);
    bool isLoaded() const { return config.valuesLoaded; }
    int mode() const { return m_mode; }
    int valueCount() const { return m_valueCount; }
    // The newest slots that are stored; every slot from here on reads as cleared.
    int storedSlots() const { return m_size; }
    // The slots that the storage has room for.
    int capacity() const { return m_capacity; }

    // Where what the ring holds is counted (none: nowhere), and the item whose ring it is (none for a
    // collector's).
    void setAccount(SampleRingAccount* account);
    void setItem(StatCollectorItem* item) { m_item = item; }
    StatCollectorItem* item() const { return m_item; }
    // A ring made apart from its holder (an item's history ring) counts its own record too.
    void countOwnRecord();
    // What an empty ring that counts its own record holds.
    static qint64 ownRecordBytes();
    // What the ring holds: its storage, its own record and its entry in the account's lists.
    qint64 heldBytes() const { return heldBytesFor(m_capacity); }
    // What storing the newest `count` slots takes beyond what the ring holds.
    qint64 bytesToStore(int count) const;

    enum class ClearStyle { Collector, Item };
    // Collector slots keep their time; item slots lose time and index too, and their storage.
    void clear(ClearStyle style);
    // Lets go of the storage: every slot reads as cleared.
    void release();

    // Moves every slot n places towards the old end; slots 0..n-1 keep what they held. A ring that may not
    // grow keeps to its storage: the oldest slots that no longer fit drop off.
    void push(int n, bool mayGrow = true);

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
    // The capacity that storing `count` slots takes, growing by doubling.
    int capacityFor(int count) const;
    qint64 heldBytesFor(int capacity) const;
    // A slot's header, its values and its place in the order by identifier.
    qint64 slotBytes() const;
    void heldChanged(qint64 before);
    // Stores at least `count` slots.
    void reserve(int count);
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

    int m_mode = 0;
    int m_valueCount = 0;
    int m_head = 0;
    int m_size = 0;
    int m_capacity = 0;
    std::vector<SlotHeader> m_headers;
    std::vector<double> m_values;
    qint64 m_recordBytes = 0;
    SampleRingAccount* m_account = nullptr;
    SampleRingAccount::Rings::iterator m_entry;
    StatCollectorItem* m_item = nullptr;

    mutable bool m_orderKnown = false;
    mutable bool m_descending = true;
    // Slot numbers: a ring has fewer than 65,536 slots.
    mutable std::vector<uint16_t> m_byIdentifier;
};
