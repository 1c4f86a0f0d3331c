#include "collectors/SampleRing.h"

#include "collectors/StorageModes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
const double kZeros[StorageModes::kMaxValues] = {};
constexpr int kSlots = StorageModes::kRingSlots;
constexpr int kSmallestStorage = 4;
// What the allocator keeps beside each block.
constexpr qint64 kAllocationBytes = 16;
// What a ring that holds anything takes beside its slots: its entry in its account's list, and what the
// allocator keeps beside that entry and the three blocks of its slots.
constexpr qint64 kBesideSlotsBytes = 24 + 4 * kAllocationBytes;
} // namespace

SampleRing::~SampleRing() {
    if (m_account)
        m_account->remove(*this, m_entry);
}

void SampleRing::load(int mode, int valueCount) {
    // Mode and value count decide the list and the size of a slot: the ring leaves its account meanwhile.
    SampleRingAccount* account = m_account;
    setAccount(nullptr);
    release();
    m_mode = mode;
    m_valueCount = std::clamp(valueCount, 0, StorageModes::kMaxValues);
    config.interval = double(StorageModes::kSecondsPerSlot[mode]);
    config.historyIndex = StorageModes::kHistoryIndex[mode];
    config.valuesLoaded = true;
    setAccount(account);
}

void SampleRing::setAccount(SampleRingAccount* account) {
    if (account == m_account)
        return;
    if (m_account)
        m_account->remove(*this, m_entry);
    m_account = account;
    if (m_account)
        m_account->add(*this, m_entry);
}

void SampleRing::countOwnRecord() {
    const qint64 before = heldBytes();
    m_recordBytes = qint64(sizeof(SampleRing)) + kAllocationBytes;
    heldChanged(before);
}

qint64 SampleRing::ownRecordBytes() {
    return qint64(sizeof(SampleRing)) + kAllocationBytes + kBesideSlotsBytes;
}

void SampleRing::heldChanged(qint64 before) {
    if (m_account)
        m_account->ringChanged(*this, before, m_entry);
}

qint64 SampleRing::slotBytes() const {
    return qint64(sizeof(SlotHeader) + size_t(m_valueCount) * sizeof(double) + sizeof(uint16_t));
}

qint64 SampleRing::heldBytesFor(int capacity) const {
    const qint64 held = qint64(capacity) * slotBytes() + m_recordBytes;
    return held > 0 ? held + kBesideSlotsBytes : 0;
}

int SampleRing::capacityFor(int count) const {
    if (count <= m_capacity)
        return m_capacity;
    const int capacity = std::min(kSlots, std::max({count, kSmallestStorage, 2 * m_capacity}));
    // Past half the ring, the next doubling would be cut short at the full ring anyway: taking the full
    // ring now spares a last copy and the hole that its freed storage leaves among other rings.
    return 2 * capacity > kSlots ? kSlots : capacity;
}

qint64 SampleRing::bytesToStore(int count) const {
    return heldBytesFor(capacityFor(std::min(count, kSlots))) - heldBytes();
}

void SampleRing::release() {
    const qint64 before = heldBytes();
    std::vector<SlotHeader>().swap(m_headers);
    std::vector<double>().swap(m_values);
    std::vector<uint16_t>().swap(m_byIdentifier);
    m_head = 0;
    m_size = 0;
    m_capacity = 0;
    changed();
    heldChanged(before);
}

void SampleRing::reserve(int count) {
    if (count <= m_capacity)
        return;
    const qint64 before = heldBytes();
    const int capacity = capacityFor(count);
    std::vector<SlotHeader> headers(size_t(capacity), SlotHeader{0, 0, 1, 0});
    std::vector<double> values(size_t(capacity) * size_t(m_valueCount), 0.0);
    for (int i = 0; i < m_size; ++i) {
        const int at = position(i);
        headers[size_t(i)] = m_headers[size_t(at)];
        std::copy_n(m_values.data() + size_t(at) * m_valueCount, m_valueCount,
                    values.data() + size_t(i) * m_valueCount);
    }
    m_headers.swap(headers);
    m_values.swap(values);
    m_head = 0;
    m_capacity = capacity;
    heldChanged(before);
}

int SampleRing::position(int index) const {
    const int at = m_head + index;
    return at < m_capacity ? at : at - m_capacity;
}

void SampleRing::copySlot(int from, int to) {
    const int source = position(from);
    const int destination = position(to);
    SlotHeader& h = m_headers[size_t(destination)];
    h.sampleID = m_headers[size_t(source)].sampleID;
    h.time = m_headers[size_t(source)].time;
    h.empty = m_headers[size_t(source)].empty;
    std::copy_n(m_values.data() + size_t(source) * m_valueCount, m_valueCount,
                m_values.data() + size_t(destination) * m_valueCount);
}

void SampleRing::clearSlot(int index) {
    const int at = position(index);
    m_headers[size_t(at)] = SlotHeader{0, 0, 1, 0};
    std::fill_n(m_values.data() + size_t(at) * m_valueCount, m_valueCount, 0.0);
}

void SampleRing::extendTo(int index) {
    if (index < m_size)
        return;
    reserve(index + 1);
    for (int j = m_size; j <= index; ++j)
        clearSlot(j);
    m_size = index + 1;
}

void SampleRing::clear(ClearStyle style) {
    changed();
    // A cleared item slot is exactly what a slot that is not stored reads as.
    if (style == ClearStyle::Item) {
        release();
        return;
    }
    for (int i = 0; i < m_size; ++i) {
        SlotHeader& h = m_headers[size_t(position(i))];
        h.empty = 1;
        h.sampleID = 0;
    }
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

void SampleRing::push(int n, bool mayGrow) {
    if (m_size == 0 || n <= 0 || n >= kSlots)
        return;
    changed();
    const int newSize = std::min(mayGrow ? kSlots : m_capacity, m_size + n);
    reserve(newSize);
    // Slots 0..kept-1 hold something of their own to keep; the rest of 0..n-1 held nothing.
    const int kept = std::min(n, m_size);
    if (kept + n <= m_capacity) {
        // Moving the head back by n shifts every slot at once; the newest slots then get back what they
        // held, which now sits n places further on.
        m_head = position(m_capacity - n);
        for (int j = 0; j < kept; ++j)
            copySlot(j + n, j);
    } else {
        for (int j = newSize - 1; j >= n; --j)
            copySlot(j - n, j);
    }
    for (int j = kept; j < std::min(n, newSize); ++j)
        clearSlot(j);
    m_size = newSize;
}

StatSample SampleRing::clearedSample(int valueCount) {
    return StatSample{0, 0, 1, 0, kZeros, valueCount};
}

StatSample SampleRing::slot(int index) const {
    if (index >= m_size)
        return clearedSample(m_valueCount);
    const int at = position(index);
    const SlotHeader& h = m_headers[size_t(at)];
    return StatSample{h.sampleID,  h.time, h.empty, h.index, m_values.data() + size_t(at) * m_valueCount,
                      m_valueCount};
}

double SampleRing::slotID(int index) const {
    return index < m_size ? storedHeader(index).sampleID : 0;
}

bool SampleRing::isDescending() const {
    if (m_orderKnown)
        return m_descending;
    m_orderKnown = true;
    m_byIdentifier.clear();
    m_descending = true;
    for (int i = 1; i < m_size && m_descending; ++i)
        m_descending = storedHeader(i).sampleID <= storedHeader(i - 1).sampleID;
    // The slots that are not stored read as identifier 0.
    if (m_size > 0 && m_size < kSlots && storedHeader(m_size - 1).sampleID < 0)
        m_descending = false;
    return m_descending;
}

int SampleRing::findSlot(double sampleID) const {
    if (!isDescending())
        return findInDisorder(sampleID);
    // Identifiers count up by one a slot unless the agent skipped some: the slot is mostly where the
    // distance from the newest says; it is the first with that identifier when the one before is newer.
    const double distance = slotID(0) - sampleID;
    if (distance >= 0 && distance < kSlots && distance == std::floor(distance)) {
        const int k = int(distance);
        if (slotID(k) == sampleID && (k == 0 || slotID(k - 1) != sampleID))
            return k;
    }
    // Slots that are not stored read as identifier 0: any other lies among the stored ones.
    int low = 0;
    int high = sampleID != 0 ? m_size : kSlots;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (slotID(middle) > sampleID)
            low = middle + 1;
        else
            high = middle;
    }
    return low < kSlots && slotID(low) == sampleID ? low : -1;
}

std::pair<double, double> SampleRing::storedRange() const {
    if (m_size == 0)
        return {1, 0};
    if (isDescending())
        return {slotID(m_size - 1), slotID(0)};
    double low = slotID(0);
    double high = low;
    for (int i = 1; i < m_size; ++i) {
        low = std::min(low, slotID(i));
        high = std::max(high, slotID(i));
    }
    return {low, high};
}

int SampleRing::findInDisorder(double sampleID) const {
    // Counted in what a slot costs, so it takes no room the ring was not granted.
    if (m_byIdentifier.empty()) {
        m_byIdentifier.resize(size_t(m_size));
        std::iota(m_byIdentifier.begin(), m_byIdentifier.end(), uint16_t(0));
        std::sort(m_byIdentifier.begin(), m_byIdentifier.end(), [this](uint16_t a, uint16_t b) {
            const double idA = storedHeader(a).sampleID;
            const double idB = storedHeader(b).sampleID;
            return idA != idB ? idA < idB : a < b;
        });
    }
    const auto found =
        std::lower_bound(m_byIdentifier.begin(), m_byIdentifier.end(), sampleID,
                         [this](uint16_t slot, double id) { return storedHeader(slot).sampleID < id; });
    if (found != m_byIdentifier.end() && storedHeader(*found).sampleID == sampleID)
        return *found;
    return sampleID == 0 && m_size < kSlots ? m_size : -1;
}

SampleRing::SlotHeader& SampleRing::header(int index) {
    extendTo(index);
    changed();
    return m_headers[size_t(position(index))];
}

double* SampleRing::values(int index) {
    extendTo(index);
    return m_values.data() + size_t(position(index)) * m_valueCount;
}

double SampleRing::peak(int v) const {
    double peak = 0;
    if (v < 0 || v >= m_valueCount)
        return peak;
    for (int i = 0; i < m_size; ++i)
        peak = std::max(peak, m_values[size_t(position(i)) * m_valueCount + v]);
    return peak;
}
