#pragma once

#include "collectors/SampleAttributeTable.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// What drives the shared ingestion and request code of a collector; filled by each collector's
// constructor. Attribute names are string literals, so the views stay valid.
struct CollectorConfig {
    // Where an "s" sample's identifier comes from; the last one present wins.
    std::vector<std::string_view> addSampleIDKeys;
    SampleSlotMap addSampleMap;
    // Which attribute of an "item" names the item; the first present wins.
    std::vector<std::string_view> itemAttributeKeys;
    // The item key used when no item attribute is present; null when none.
    QString itemAttributeOverideKey;
    // The statistic carries no samples: each "stat" and "item" counts as an update by itself.
    bool xmlNoSamples = false;
    // Items are asked for by the selection key only.
    bool xmlUseSelectionKey = false;

    // The identifier keys and the slot map as one table, made at the first sample, when the constructors
    // have filled them.
    const SampleAttributeTable& sampleAttributes() const {
        if (!m_sampleAttributes)
            m_sampleAttributes.emplace(addSampleIDKeys, addSampleMap);
        return *m_sampleAttributes;
    }

private:
    mutable std::optional<SampleAttributeTable> m_sampleAttributes;
};
