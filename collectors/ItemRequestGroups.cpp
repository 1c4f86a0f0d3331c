/*
 * Writes the item children of a fetch request and reuses the text while no item has changed what
 * it asks for. children() compares the items with a snapshot of the last build; on a difference,
 * build() renews snapshot and text together, so the two always describe the same items. Items are
 * grouped by the text of their identifiers, so textIdentity() has to agree with what
 * writeIdentifier() produces. The returned reference points at a member that the next rebuild
 * overwrites.
 */
#include "collectors/ItemRequestGroups.h"

#include "collectors/StatCollectorItem.h"
#include "collectors/StorageModes.h"
#include "platform/CFormat.h"
#include "platform/ReusedBuffer.h"
#include "platform/XmlElement.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double kExact = 9007199254740992.0; // 2^53

// Two identifiers have the same text exactly when these agree: the value rounded as "%.0f" rounds it, with
// its sign (so that -0 stays apart from 0), every not-a-number of one sign alike.
quint64 textIdentity(double value) {
    // Not-a-numbers with different payload bits print alike, so they are reduced to one per sign.
    // Below 2^53 the value is rounded, ties to even: 2.5 and 2 both give 2, and -0.3 gives -0.
    // From 2^53 on every double is whole already.
    if (std::isnan(value))
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), value);
    else if (std::abs(value) < kExact)
        value = std::nearbyint(value);
    return std::bit_cast<quint64>(value);
}

using SelectedIdentity = std::array<quint64, StorageModes::kCount>;

struct Group {
    // The first and last item of the group, chained through `next` in item order.
    int first;
    int last;
};

// A whole number that "%.0f" writes as its plain digits: -0 keeps its sign there.
bool plainWhole(double value) {
    // The 2^53 limit also keeps out infinity, which equals its own truncation and could not be
    // cast to an integer.
    return value == std::trunc(value) && std::abs(value) < kExact && !(value == 0 && std::signbit(value));
}

// The identifiers the item asks for, its newest live one read already.
void writeSamples(QByteArray& bytes, const StatCollectorItem& item, double newest) {
    // An unselected item whose newest identifier is 120 gives samples="120"; a selected one
    // appends the identifier of each further mode in mode order, separated by '|'.
    bytes += " samples=\"";
    ItemRequestGroups::writeIdentifier(bytes, newest);
    if (item.selected) {
        for (int mode = 1; mode < StorageModes::kCount; ++mode) {
            bytes += '|';
            ItemRequestGroups::writeIdentifier(bytes, item.lowestSampleForStorageType(mode));
        }
    }
    bytes += '"';
}

// Compares bits because not-a-number never equals itself and would force a rebuild at every fetch,
// while 0 and -0 compare equal although they are written differently.
bool sameBits(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

} // namespace

ItemRequestGroups::History ItemRequestGroups::historyOf(const StatCollectorItem& item) {
    // Not initialised, so the loop has to fill all seven entries: StorageModes::kCount must stay
    // one more than the length of History.
    ItemRequestGroups::History history;
    for (int mode = 1; mode < StorageModes::kCount; ++mode)
        history[size_t(mode - 1)] = item.lowestSampleForStorageType(mode);
    return history;
}

const ItemRequestGroups::Children&
ItemRequestGroups::children(const std::vector<std::shared_ptr<StatCollectorItem>>& items) {
    // The flag covers an empty first list: it matches the empty snapshot, yet its children still
    // have to be written.
    if (!m_built || !unchanged(items)) {
        build(items);
        m_built = true;
    }
    return m_children;
}

bool ItemRequestGroups::unchanged(const std::vector<std::shared_ptr<StatCollectorItem>>& items) const {
    if (items.size() != m_asked.size())
        return false;
    // Counts selected items, since m_history has entries for those alone. It stays within bounds
    // because the selected flags of all items up to here have matched the snapshot.
    size_t selected = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const StatCollectorItem& item = *items[i];
        const Asked& was = m_asked[i];
        if (was.serial != item.serial() || was.hidden != item.hidden || was.selected != item.selected ||
            !sameBits(was.newest, item.lowestSampleForStorageType(0)))
            return false;
        if (item.selected) {
            const History history = historyOf(item);
            if (!std::equal(history.begin(), history.end(), m_history[selected++].begin(), sameBits))
                return false;
        }
    }
    return true;
}

QString ItemRequestGroups::identifierText(double value) {
    if (plainWhole(value))
        return QString::number(qint64(value));
    return cFormat("%.0f", value);
}

void ItemRequestGroups::writeIdentifier(QByteArray& bytes, double value) {
    if (plainWhole(value))
        XmlElement::writeNumber(bytes, qint64(value));
    else
        bytes += identifierText(value).toLatin1();
}

void ItemRequestGroups::build(const std::vector<std::shared_ptr<StatCollectorItem>>& items) {
    m_asked.clear();
    m_history.clear();
    m_asked.reserve(items.size());
    bool partial = false;
    std::vector<Group> selectedGroups;
    std::vector<Group> groups;
    // Links the items of a group by index, with -1 at the end. If items 0, 2 and 5 share a group,
    // next[0] is 2, next[2] is 5 and the group holds first 0 and last 5.
    std::vector<int> next(items.size(), -1);
    QHash<quint64, int> groupOfIdentity;
    std::map<SelectedIdentity, int> selectedGroupOfIdentity;
    qsizetype keysLength = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        const StatCollectorItem& item = *items[size_t(i)];
        const double newest = item.lowestSampleForStorageType(0);
        m_asked.push_back({item.serial(), newest, item.hidden, item.selected});
        if (item.selected)
            m_history.push_back(historyOf(item));
        // Skipped only after being recorded above: the snapshot must line up with the items by
        // position, and showing the item again must count as a change.
        if (item.hidden) {
            partial = true;
            continue;
        }
        keysLength += item.key.size() + 1;
        int* found = nullptr;
        std::vector<Group>* list = &groups;
        if (item.selected) {
            SelectedIdentity identity;
            identity[0] = textIdentity(newest);
            for (int mode = 1; mode < StorageModes::kCount; ++mode)
                identity[size_t(mode)] = textIdentity(m_history.back()[size_t(mode - 1)]);
            // Stores the index that the new group gets when it is appended below; both have to
            // happen in the same pass.
            const auto [at, added] =
                selectedGroupOfIdentity.try_emplace(identity, int(selectedGroups.size()));
            found = added ? nullptr : &at->second;
            list = &selectedGroups;
        } else {
            const quint64 identity = textIdentity(newest);
            const auto at = groupOfIdentity.find(identity);
            if (at == groupOfIdentity.end())
                groupOfIdentity.insert(identity, int(groups.size()));
            else
                found = &*at;
        }
        if (!found) {
            list->push_back(Group{i, i});
            continue;
        }
        Group& group = (*list)[size_t(*found)];
        next[size_t(group.last)] = i;
        group.last = i;
    }

    // One buffer for all children, as large as they are when no key needs escaping, kept from the last.
    QByteArray& bytes = m_children.written;
    // An estimate per group; longer identifiers or escaped keys merely make the buffer grow.
    constexpr qsizetype kGroupBytes = 64;
    ReusedBuffer::clear(bytes,
                        keysLength + qsizetype(selectedGroups.size() + groups.size() + 1) * kGroupBytes);
    const auto addGroup = [&](const Group& group) {
        bytes += "<item";
        // The first item speaks for the group, as the identifiers of all its members have the same
        // text.
        writeSamples(bytes, *items[size_t(group.first)], m_asked[size_t(group.first)].newest);
        bytes += " keys=\"";
        for (int i = group.first; i >= 0; i = next[size_t(i)]) {
            if (i != group.first)
                bytes += ',';
            XmlElement::writeAttributeValue(bytes, items[size_t(i)]->key);
        }
        bytes += "\"/>";
    };
    const auto addAllOthers = [&bytes] { bytes += "<item samples=\"0\"/>"; };

    // Groups were collected in item order, so walking backwards puts the one created last at the
    // front.
    std::for_each(selectedGroups.rbegin(), selectedGroups.rend(), addGroup);
    // Reached when there are no items or all are hidden.
    if (selectedGroups.empty() && groups.empty()) {
        addAllOthers();
    } else if (!partial && groups.size() == 1) {
        // One group holds every unselected item, so its keys can be left out. If A is selected and
        // B and C both ask from 120, A's child names A and the last child is just samples="120". A
        // hidden item rules this out, because a child without keys would cover it as well.
        const auto first = size_t(groups.front().first);
        bytes += "<item";
        writeSamples(bytes, *items[first], m_asked[first].newest);
        bytes += "/>";
    } else {
        std::for_each(groups.begin(), groups.end(), addGroup);
        if (!partial)
            addAllOthers();
    }
    m_children.partial = partial;
}
