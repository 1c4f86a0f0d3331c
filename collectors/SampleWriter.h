#pragma once

#include "collectors/CollectorConfig.h"
#include "collectors/SampleRing.h"
#include "platform/XmlAttributes.h"

// Writes an "s" element into a ring slot the way collectors and items share.
namespace SampleWriter {

// The value of the last identifier attribute present, else 0.
double identifier(const CollectorConfig& config, const XmlAttributes& attributes);

enum class EmptyRule {
    // "empty" is the attribute's integer value, 0 when absent.
    Integer,
    // "empty" is 1 only when the attribute reads 1.
    OnlyOne,
};

// Values and time that the attributes do not carry keep what the slot held.
void write(SampleRing& ring, int slot, const CollectorConfig& config, const XmlAttributes& attributes,
           double identifier, EmptyRule emptyRule);

} // namespace SampleWriter
