#pragma once

#include "collectors/CollectorConfig.h"
#include "collectors/SampleRing.h"
#include "collectors/StorageModes.h"
#include "platform/XmlAttributes.h"

#include <array>
#include <cstdint>
#include <optional>

// Writes an "s" element into a ring slot the way collectors and items share.
namespace SampleWriter {

enum class EmptyRule {
    // "empty" is the attribute's integer value, 0 when absent.
    Integer,
    // "empty" is 1 only when the attribute reads 1.
    OnlyOne,
};

// What an "s" element carries, read in one pass over its attributes before any slot is touched.
struct Sample {
    // The value of the last identifier attribute present, else 0.
    double identifier = 0;
    std::optional<double> time;
    qint64 empty = 0;
    // Value v is set only where bit v of `present` is.
    uint32_t present = 0;
    std::array<double, StorageModes::kMaxValues> values;
};

Sample read(const CollectorConfig& config, const XmlAttributes& attributes);

// Values and time that the sample does not carry keep what the slot held.
void write(SampleRing& ring, int slot, const Sample& sample, double identifier, EmptyRule emptyRule);

} // namespace SampleWriter
