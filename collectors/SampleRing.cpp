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
    m_head = 0;
    config.interval = double(StorageModes::kSecondsPerSlot[mode]);
    config.historyIndex = StorageModes::kHistoryIndex[mode];
    config.valuesLoaded = true;
}

void SampleRing::allocate() {
    m_headers.assign(StorageModes::kRingSlots, SlotHeader{0, 0, 1, 0});
    m_values.assign(size_t(StorageModes::kRingSlots) * m_valueCount, 0.0);
    m_head = 0;
}

int SampleRing::position(int index) const {
    const int at = m_head + index;
    return at < StorageModes::kRingSlots ? at : at - StorageModes::kRingSlots;
}

void SampleRing::copySlot(int from, int to) {
    const int source = position(from);
    const int destination = position(to);
    SlotHeader& h = m_headers[destination];
    h.sampleID = m_headers[source].sampleID;
    h.time = m_headers[source].time;
    h.empty = m_headers[source].empty;
    std::copy_n(m_values.data() + size_t(source) * m_valueCount, m_valueCount,
                m_values.data() + size_t(destination) * m_valueCount);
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
    if (2 * n <= StorageModes::kRingSlots) {
        // Moving the head back by n shifts every slot at once; the n newest slots then get back what
        // they held, which now sits n places further on.
        m_head = position(StorageModes::kRingSlots - n);
        for (int j = 0; j < n; ++j)
            copySlot(j + n, j);
    } else {
        for (int j = StorageModes::kRingSlots - 1; j >= n; --j)
            copySlot(j - n, j);
    }
}

StatSample SampleRing::clearedSample(int valueCount) {
    return StatSample{0, 0, 1, 0, kZeros, valueCount};
}

StatSample SampleRing::slot(int index) const {
    if (!hasStorage())
        return clearedSample(m_valueCount);
    const int at = position(index);
    const SlotHeader& h = m_headers[at];
    return StatSample{h.sampleID,  h.time, h.empty, h.index, m_values.data() + size_t(at) * m_valueCount,
                      m_valueCount};
}

double SampleRing::slotID(int index) const {
    return hasStorage() ? m_headers[position(index)].sampleID : 0;
}

int SampleRing::findSlot(double sampleID) const {
    if (!hasStorage())
        return sampleID == 0 ? 0 : -1;
    for (int i = 0; i < StorageModes::kRingSlots; ++i) {
        if (m_headers[position(i)].sampleID == sampleID)
            return i;
    }
    return -1;
}

SampleRing::SlotHeader& SampleRing::header(int index) {
    if (!hasStorage())
        allocate();
    return m_headers[position(index)];
}

double* SampleRing::values(int index) {
    if (!hasStorage())
        allocate();
    return m_values.data() + size_t(position(index)) * m_valueCount;
}

double SampleRing::peak(int v) const {
    double peak = 0;
    if (!hasStorage() || v < 0 || v >= m_valueCount)
        return peak;
    for (int i = 0; i < StorageModes::kRingSlots; ++i)
        peak = std::max(peak, m_values[size_t(i) * m_valueCount + v]);
    return peak;
}
