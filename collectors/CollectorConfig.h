#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Attribute names are a few letters: hashing and comparing them inline costs less than the library's
// general string hash and memcmp, on every value of every sample.
struct AttributeNameHash {
    size_t operator()(std::string_view name) const noexcept {
        size_t hash = 14695981039346656037ull;
        for (char c : name)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        return hash;
    }
};
struct AttributeNameEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
};

// What drives the shared ingestion and request code of a collector; filled by each collector's
// constructor. Attribute names are string literals, so the views stay valid.
struct CollectorConfig {
    // Where an "s" sample's identifier comes from; the last one present wins.
    std::vector<std::string_view> addSampleIDKeys;
    // Which value slot an "s" attribute fills; -1 is the sample's time.
    std::unordered_map<std::string_view, int, AttributeNameHash, AttributeNameEqual> addSampleMap;
    // Which attribute of an "item" names the item; the first present wins.
    std::vector<std::string_view> itemAttributeKeys;
    // The item key used when no item attribute is present; null when none.
    QString itemAttributeOverideKey;
    // The statistic carries no samples: each "stat" and "item" counts as an update by itself.
    bool xmlNoSamples = false;
    // Items are asked for by the selection key only.
    bool xmlUseSelectionKey = false;
};
