#pragma once

#include <array>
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

    // The roles of a name that ends with a null, the attribute at `position` of its element; null when it
    // has none. The samples of a collector mostly carry the same names in the same order: the name found
    // last at the position is tried first, by a plain comparison instead of the hash. Inline: it runs for
    // every attribute of every sample.
    const Roles* find(const char* name, size_t position) const {
        if (position < kRememberedPositions) {
            const int32_t last = m_lastFound[position];
            if (last >= 0 && sameName(m_places[size_t(last)].name, name))
                return &m_places[size_t(last)];
        }
        return lookUp(name, position);
    }

private:
    // Whether a name that ends with a null is the known one. Names are a few letters: a plain loop beats a
    // call to the library's compare.
    static bool sameName(std::string_view known, const char* name) {
        for (size_t i = 0; i < known.size(); ++i) {
            if (name[i] != known[i])
                return false;
        }
        return name[known.size()] == 0;
    }
    // Finds the name by its hash and remembers it for the position.
    const Roles* lookUp(const char* name, size_t position) const;

    // Open addressing over a power of two; an empty name marks a free place.
    std::vector<Roles> m_places;
    size_t m_mask = 0;
    // The place of the name found last at each of the first attribute positions; -1 when none.
    static constexpr size_t kRememberedPositions = 16;
    mutable std::array<int32_t, kRememberedPositions> m_lastFound;
};
