#include "collectors/SampleWriter.h"

#include "platform/LenientNumbers.h"

#include <algorithm>
#include <climits>

namespace SampleWriter {

Sample read(const CollectorConfig& config, const XmlAttributes& attributes) {
    static_assert(StorageModes::kMaxValues <= 32, "a bit of `present` per value");
    Sample sample;
    std::optional<double> mappedTime;
    size_t identifierRank = 0;
    attributes.forEach([&](std::string_view name, std::string_view text) {
        if (name == "time")
            sample.time = LenientNumbers::toDouble(text);
        else if (name == "empty")
            sample.empty = LenientNumbers::toInteger(text);
        // Later keys of the list win, whatever the order of the attributes.
        const auto& idKeys = config.addSampleIDKeys;
        for (size_t k = identifierRank; k < idKeys.size(); ++k) {
            if (name == idKeys[k]) {
                sample.identifier = LenientNumbers::toDouble(text);
                identifierRank = k + 1;
                break;
            }
        }
        auto mapped = config.addSampleMap.find(name);
        if (mapped == config.addSampleMap.end())
            return;
        const int m = mapped->second;
        if (m == -1) {
            mappedTime = LenientNumbers::toDouble(text);
        } else if (m >= 0 && m < StorageModes::kMaxValues) {
            sample.values[size_t(m)] = LenientNumbers::toDouble(text);
            sample.present |= uint32_t(1) << m;
        }
    });
    if (!sample.time)
        sample.time = mappedTime;
    return sample;
}

void write(SampleRing& ring, int slot, const Sample& sample, double identifier, EmptyRule emptyRule) {
    SampleRing::SlotHeader& header = ring.header(slot);
    double* values = ring.values(slot);
    const int valueCount = ring.valueCount();
    for (int v = 0; v < valueCount; ++v) {
        if (sample.present & (uint32_t(1) << v))
            values[v] = sample.values[size_t(v)];
    }
    if (sample.time)
        header.time = *sample.time;
    header.empty = emptyRule == EmptyRule::Integer
                       ? int32_t(std::clamp<qint64>(sample.empty, INT32_MIN, INT32_MAX))
                       : (sample.empty == 1 ? 1 : 0);
    header.sampleID = identifier;
}

} // namespace SampleWriter
