/*
 * Builds a hash table from attribute names to their roles in the constructor and answers lookups
 * from it. find calls lookUp only when the remembered place does not match. The constructor and
 * lookUp must hash and probe alike, or stored names would not be found. Lookups write m_lastFound
 * even though they are const, so threads must not search one table at the same time.
 */
#include "collectors/SampleAttributeTable.h"

#include "collectors/StorageModes.h"

namespace {

constexpr size_t kHashStart = 14695981039346656037ull;
constexpr size_t kHashFactor = 1099511628211ull;

size_t step(size_t hash, char c) {
    // The cast keeps a negative char from being sign-extended into the upper bits of the hash.
    return (hash ^ uint8_t(c)) * kHashFactor;
}

} // namespace

SampleAttributeTable::SampleAttributeTable(const std::vector<std::string_view>& identifierKeys,
                                           const SampleSlotMap& slots) {
    std::vector<Roles> roles{{"time", true}, {"empty", false, true}};
    const auto rolesOf = [&roles](std::string_view name) -> Roles& {
        // A name can hold several roles, so a known one is extended: "time" as first identifier
        // key keeps its time flag and gains rank 1.
        for (Roles& r : roles) {
            if (r.name == name)
                return r;
        }
        return roles.emplace_back(Roles{name});
    };
    for (size_t k = 0; k < identifierKeys.size(); ++k)
        rolesOf(identifierKeys[k]).identifierRank = uint8_t(k + 1);
    for (const auto& [name, slot] : slots) {
        if (slot >= -1 && slot < StorageModes::kMaxValues) {
            Roles& r = rolesOf(name);
            r.mapped = true;
            r.slot = int8_t(slot);
        }
    }
    size_t size = 8;
    // At least half the places stay free, which ends every probe: 5 roles need 10 places and get
    // 16.
    while (size < roles.size() * 2)
        size *= 2;
    m_places.assign(size, Roles{});
    m_mask = size - 1;
    m_lastFound.fill(-1);
    for (const Roles& r : roles) {
        if (r.name.empty())
            continue;
        size_t hash = kHashStart;
        for (char c : r.name)
            hash = step(hash, c);
        size_t place = hash & m_mask;
        while (!m_places[place].name.empty())
            place = (place + 1) & m_mask;
        m_places[place] = r;
    }
}

const SampleAttributeTable::Roles* SampleAttributeTable::lookUp(const char* name, size_t position) const {
    size_t hash = kHashStart;
    for (const char* c = name; *c; ++c)
        hash = step(hash, *c);
    size_t place = hash & m_mask;
    while (!m_places[place].name.empty() && !sameName(m_places[place].name, name))
        place = (place + 1) & m_mask;
    const bool found = !m_places[place].name.empty();
    if (position < kRememberedPositions)
        m_lastFound[position] = found ? int32_t(place) : -1;
    return found ? &m_places[place] : nullptr;
}
