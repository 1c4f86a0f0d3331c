#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which value an "s" attribute fills; -1 is the sample's time.
using SampleSlotMap = std::unordered_map<std::string_view, int>;

// What each attribute name of an "s" element means to one collector, found in one pass over the name: the
// parser's names end with a null, so hashing them as they are read spares measuring them first.
class SampleAttributeTable {
public:
    struct Roles {
        std::string_view name;
        bool time = false;
        bool empty = false;
        // One more than the name's place among the identifier keys; 0 when it is none of them.
        uint8_t identifierRank = 0;
        bool mapped = false;
        // The value the name fills, -1 the time; read only when `mapped`.
        int8_t slot = 0;
    };

    // Mapped slots outside -1 and the largest value count are left out, as samples would ignore them.
    SampleAttributeTable(const std::vector<std::string_view>& identifierKeys, const SampleSlotMap& slots);

    // The roles of a name that ends with a null; null when it has none.
    const Roles* find(const char* name) const;

private:
    // Open addressing over a power of two; an empty name marks a free place.
    std::vector<Roles> m_places;
    size_t m_mask = 0;
};
