#include "collectors/SampleWriter.h"

#include "platform/LenientNumbers.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace SampleWriter {

double identifier(const CollectorConfig& config, const XmlAttributes& attributes) {
    double id = 0;
    for (std::string_view key : config.addSampleIDKeys) {
        if (auto text = attributes.value(key))
            id = LenientNumbers::toDouble(*text);
    }
    return id;
}

void write(SampleRing& ring, int slot, const CollectorConfig& config, const XmlAttributes& attributes,
           double identifier, EmptyRule emptyRule) {
    SampleRing::SlotHeader& header = ring.header(slot);
    double* values = ring.values(slot);
    const int valueCount = ring.valueCount();
    std::optional<std::string_view> time;
    std::optional<std::string_view> empty;
    attributes.forEach([&](std::string_view name, std::string_view text) {
        if (name == "time")
            time = text;
        else if (name == "empty")
            empty = text;
        auto mapped = config.addSampleMap.find(name);
        if (mapped == config.addSampleMap.end())
            return;
        const int m = mapped->second;
        if (m == -1)
            header.time = LenientNumbers::toDouble(text);
        else if (m >= 0 && m < valueCount)
            values[m] = LenientNumbers::toDouble(text);
    });
    if (time)
        header.time = LenientNumbers::toDouble(*time);
    const qint64 emptyValue = empty ? LenientNumbers::toInteger(*empty) : 0;
    header.empty = emptyRule == EmptyRule::Integer
                       ? int32_t(std::clamp<qint64>(emptyValue, INT32_MIN, INT32_MAX))
                       : (emptyValue == 1 ? 1 : 0);
    header.sampleID = identifier;
}

} // namespace SampleWriter
