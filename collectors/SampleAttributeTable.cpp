#include "collectors/SampleAttributeTable.h"

#include "collectors/StorageModes.h"

namespace {

constexpr size_t kHashStart = 14695981039346656037ull;
constexpr size_t kHashFactor = 1099511628211ull;

size_t step(size_t hash, char c) {
    return (hash ^ uint8_t(c)) * kHashFactor;
}

// Names are a few letters: a plain loop beats a call to the library's compare.
bool sameText(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

SampleAttributeTable::SampleAttributeTable(const std::vector<std::string_view>& identifierKeys,
                                           const SampleSlotMap& slots) {
    std::vector<Roles> roles{{"time", true}, {"empty", false, true}};
    const auto rolesOf = [&roles](std::string_view name) -> Roles& {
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
    while (size < roles.size() * 2)
        size *= 2;
    m_places.assign(size, Roles{});
    m_mask = size - 1;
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

const SampleAttributeTable::Roles* SampleAttributeTable::find(const char* name) const {
    size_t hash = kHashStart;
    size_t length = 0;
    for (; name[length]; ++length)
        hash = step(hash, name[length]);
    for (size_t place = hash & m_mask;; place = (place + 1) & m_mask) {
        const Roles& r = m_places[place];
        if (r.name.empty())
            return nullptr;
        if (r.name.size() == length && sameText(r.name.data(), name, length))
            return &r;
    }
}
