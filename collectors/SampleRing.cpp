#include "collectors/SampleRing.h"

#include "collectors/StorageModes.h"

#include <algorithm>
#include <cstring>

namespace {
const double kZeros[StorageModes::kMaxValues] = {};
}

void SampleRing::load(int mode, int valueCount) {
    m_valueCount = std::clamp(valueCount, 0, StorageModes::kMaxValues);
    m_headers.clear();
    m_values.clear();
    config.interval = double(StorageModes::kSecondsPerSlot[mode]);
    config.historyIndex = StorageModes::kHistoryIndex[mode];
    config.valuesLoaded = true;
}

void SampleRing::allocate() {
    m_headers.assign(StorageModes::kRingSlots, SlotHeader{0, 0, 1, 0});
    m_values.assign(size_t(StorageModes::kRingSlots) * m_valueCount, 0.0);
}

void SampleRing::clear(ClearStyle style) {
    if (!hasStorage())
        return;
    for (SlotHeader& h : m_headers) {
        h.empty = 1;
        h.sampleID = 0;
        if (style == ClearStyle::Item) {
            h.index = 0;
            h.time = 0;
        }
    }
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

void SampleRing::push(int n) {
    if (!hasStorage() || n <= 0 || n >= StorageModes::kRingSlots)
        return;
    const int moved = StorageModes::kRingSlots - n;
    for (int j = StorageModes::kRingSlots - 1; j >= n; --j) {
        SlotHeader& to = m_headers[j];
        const SlotHeader& from = m_headers[j - n];
        to.sampleID = from.sampleID;
        to.time = from.time;
        to.empty = from.empty;
    }
    if (m_valueCount > 0)
        std::memmove(m_values.data() + size_t(n) * m_valueCount, m_values.data(),
                     sizeof(double) * moved * m_valueCount);
}

StatSample SampleRing::clearedSample(int valueCount) {
    return StatSample{0, 0, 1, 0, kZeros, valueCount};
}

StatSample SampleRing::slot(int index) const {
    if (!hasStorage())
        return clearedSample(m_valueCount);
    const SlotHeader& h = m_headers[index];
    return StatSample{h.sampleID,  h.time, h.empty, h.index, m_values.data() + size_t(index) * m_valueCount,
                      m_valueCount};
}

double SampleRing::slotID(int index) const {
    return hasStorage() ? m_headers[index].sampleID : 0;
}

int SampleRing::findSlot(double sampleID) const {
    if (!hasStorage())
        return sampleID == 0 ? 0 : -1;
    for (int i = 0; i < StorageModes::kRingSlots; ++i) {
        if (m_headers[i].sampleID == sampleID)
            return i;
    }
    return -1;
}

SampleRing::SlotHeader& SampleRing::header(int index) {
    if (!hasStorage())
        allocate();
    return m_headers[index];
}

double* SampleRing::values(int index) {
    if (!hasStorage())
        allocate();
    return m_values.data() + size_t(index) * m_valueCount;
}

double SampleRing::peak(int v) const {
    double peak = 0;
    if (!hasStorage() || v < 0 || v >= m_valueCount)
        return peak;
    for (int i = 0; i < StorageModes::kRingSlots; ++i)
        peak = std::max(peak, m_values[size_t(i) * m_valueCount + v]);
    return peak;
}
