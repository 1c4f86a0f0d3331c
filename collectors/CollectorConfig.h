#pragma once

#include <QString>

#include <string_view>
#include <unordered_map>
#include <vector>

// What drives the shared ingestion and request code of a collector; filled by each collector's
// constructor. Attribute names are string literals, so the views stay valid.
struct CollectorConfig {
    // Where an "s" sample's identifier comes from; the last one present wins.
    std::vector<std::string_view> addSampleIDKeys;
    // Which value slot an "s" attribute fills; -1 is the sample's time.
    std::unordered_map<std::string_view, int> addSampleMap;
    // Which attribute of an "item" names the item; the first present wins.
    std::vector<std::string_view> itemAttributeKeys;
    // The item key used when no item attribute is present; null when none.
    QString itemAttributeOverideKey;
    // The statistic carries no samples: each "stat" and "item" counts as an update by itself.
    bool xmlNoSamples = false;
    // Items are asked for by the selection key only.
    bool xmlUseSelectionKey = false;
};
