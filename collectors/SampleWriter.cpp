/*
 * Gathers an element's attributes into a Sample in one pass, then copies that Sample into a ring
 * slot. Since read() touches no ring, a caller can look at the identifier before choosing the
 * slot; write() stores the identifier it is given, not the sample's own. The present mask ties the
 * two together: values starts uninitialised, and only entries whose bit is set may be read.
 */
#include "collectors/SampleWriter.h"

#include "platform/LenientNumbers.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace SampleWriter {

Sample read(const CollectorConfig& config, const XmlAttributes& attributes) {
    static_assert(StorageModes::kMaxValues <= 32, "a bit of `present` per value");
    const SampleAttributeTable& table = config.sampleAttributes();
    Sample sample;
    std::optional<double> mappedTime;
    uint8_t identifierRank = 0;
    size_t position = 0;
    attributes.forEachTerminated([&](const char* name, const char* text) {
        const SampleAttributeTable::Roles* roles = table.find(name, position++);
        if (!roles)
            return;
        if (roles->empty)
            sample.empty = LenientNumbers::toInteger(std::string_view(text));
        // Later keys of the list win, whatever the order of the attributes.
        const bool identifies = roles->identifierRank > identifierRank;
        if (!roles->time && !identifies && !roles->mapped)
            return;
        // Read once, whichever roles the name has.
        const double number = LenientNumbers::toDouble(text);
        if (roles->time)
            sample.time = number;
        if (identifies) {
            sample.identifier = number;
            identifierRank = roles->identifierRank;
        }
        if (!roles->mapped)
            return;
        if (roles->slot == -1) {
            mappedTime = number;
        } else {
            sample.values[size_t(roles->slot)] = number;
            sample.present |= uint32_t(1) << roles->slot;
        }
    });
    // A time attribute proper beats one that came through the map as slot -1, in whichever order
    // they stood.
    if (!sample.time)
        sample.time = mappedTime;
    return sample;
}

void write(SampleRing& ring, int slot, const Sample& sample, double identifier, EmptyRule emptyRule) {
    SampleRing::SlotHeader& header = ring.header(slot);
    // header() has already stored the slot, so this call does not reallocate and the reference
    // above stays valid.
    double* values = ring.values(slot);
    // Only the values the sample carries: most samples carry a few of many.
    const uint32_t kept = ring.valueCount() < 32 ? (uint32_t(1) << ring.valueCount()) - 1 : ~uint32_t(0);
    // A ring of two values has a mask of 3, so a bit for value 5 is dropped instead of written
    // past the slot. Each round clears the lowest set bit: 0b101 visits value 0, then value 2.
    for (uint32_t bits = sample.present & kept; bits != 0; bits &= bits - 1) {
        const int v = std::countr_zero(bits);
        values[v] = sample.values[size_t(v)];
    }
    if (sample.time)
        header.time = *sample.time;
    // Under Integer, 5000000000 is stored as INT32_MAX instead of wrapping; under OnlyOne, 2 is
    // stored as 0.
    header.empty = emptyRule == EmptyRule::Integer
                       ? int32_t(std::clamp<qint64>(sample.empty, INT32_MIN, INT32_MAX))
                       : (sample.empty == 1 ? 1 : 0);
    header.sampleID = identifier;
}

} // namespace SampleWriter
