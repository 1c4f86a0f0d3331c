/*
 * Keeps logical volume groups and their member disks in step with the agent's reports. For each
 * group, xmlUpdateItem must run first, because it sets the live flag that the three member steps
 * obey. Then xmlResetAttributes marks the members as gone, attributeFromAttributes marks each one
 * named as present, and xmlRemoveInvalidAttributes drops those still unmarked. The remaining
 * methods answer lookups by BSD name and describe the groups.
 */
#include "collectors/CoreStorageStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"

QString CoreStorageStatCollectorMember::description() const {
    return "key = " + CollectorText::orNull(key) + ", bsd = " + CollectorText::orNull(bsd) +
           ", status = " + CollectorText::orNull(status);
}

CoreStorageStatCollectorItem::CoreStorageStatCollectorItem() : StatCollectorItem(0) {}

std::shared_ptr<CoreStorageStatCollectorMember>
CoreStorageStatCollectorItem::memberWithKey(const QString& key) {
    // A key not in the hash gives a null pointer, which leads on to creating the member.
    if (auto found = m_membersByKey.value(key))
        return found;
    auto member = std::make_shared<CoreStorageStatCollectorMember>();
    member->key = key;
    // The list and the hash share the same object: the list keeps the order, the hash finds by
    // key. Both must change together.
    m_members.push_back(member);
    m_membersByKey.insert(key, member);
    return member;
}

// First half of a mark and sweep: with members A and B, a live report naming A and C keeps A,
// removes B and appends C.
void CoreStorageStatCollectorItem::xmlResetAttributes() {
    if (!m_liveReport)
        return;
    for (const auto& member : m_members)
        member->exists = false;
}

StatCollectorItem* CoreStorageStatCollectorItem::attributeFromAttributes(const XmlAttributes& attributes) {
    if (!m_liveReport || !attributes.contains("key"))
        return nullptr;
    const QString key = attributes.string("key");
    auto member = memberWithKey(key);
    attributes.assignString("bsd", member->bsd);
    attributes.assignString("status", member->status);
    member->key = key;
    member->exists = true;
    // Null even after a successful update, since the member is already filled in and there is no
    // item to take samples.
    return nullptr;
}

void CoreStorageStatCollectorItem::xmlRemoveInvalidAttributes() {
    if (!m_liveReport)
        return;
    // The erase keeps the order of the members that stay.
    std::erase_if(m_members, [this](const auto& member) {
        if (member->exists)
            return false;
        // Without this, memberWithKey would find the removed member in the hash and update an
        // object that is no longer in the list.
        m_membersByKey.remove(member->key);
        return true;
    });
}

CoreStorageStatCollector::CoreStorageStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> CoreStorageStatCollector::createItem() const {
    return std::make_shared<CoreStorageStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> CoreStorageStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void CoreStorageStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                             qint64 mode) {
    auto& group = static_cast<CoreStorageStatCollectorItem&>(item);
    // Set in both cases, not only for live reports: a flag left true would let a history report
    // remove members.
    group.m_liveReport = mode == 0;
    if (mode == 0)
        attributes.assignString("bsd", group.bsd);
}

std::shared_ptr<CoreStorageStatCollectorItem>
CoreStorageStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<CoreStorageStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Include);
}

QStringList CoreStorageStatCollector::disksForBSDKey(const QString& bsd) const {
    return ItemLookup::disksForBSDKey<CoreStorageStatCollectorItem>(
        *this, bsd, [](const CoreStorageStatCollectorItem& group, QStringList& disks) {
            // Adds to the list that the lookup passes in, so the disks of several groups with the
            // same BSD name end up in one list.
            for (const auto& member : group.members())
                if (!member->bsd.isNull())
                    disks.append(member->bsd);
        });
}

QString CoreStorageStatCollector::description() const {
    QString text;
    for (const auto& item : items()) {
        const auto& group = static_cast<const CoreStorageStatCollectorItem&>(*item);
        std::vector<CollectorText::DescribedMember> members;
        for (const auto& member : group.members())
            members.push_back({member->key, member->bsd, member->status});
        text += CollectorText::describedSet("Core Storage Disk",
                                            {"name = " + CollectorText::orNull(group.name),
                                             "key = " + CollectorText::orNull(group.key),
                                             "bsd = " + CollectorText::orNull(group.bsd)},
                                            "Members", members);
    }
    return text;
}
