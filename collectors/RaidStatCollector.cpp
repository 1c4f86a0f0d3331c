/*
 * Keeps RAID sets with their slices and answers which set a slice belongs to. For each set,
 * xmlUpdateItem has to run first: it records whether the report is live, and the item's
 * xmlResetAttributes and attributeFromAttributes go by that flag when they clear and refill the
 * members. The lookups by slice or BSD name then walk the sets and match the names gathered this
 * way.
 */
#include "collectors/RaidStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"

RaidStatCollectorItem::RaidStatCollectorItem() : StatCollectorItem(0) {}

void RaidStatCollectorItem::xmlResetAttributes() {
    // attributeFromAttributes appends without looking for duplicates, so the old members must go
    // first; otherwise a set of two slices would list four after its second live report.
    if (m_liveReport)
        members.clear();
}

StatCollectorItem* RaidStatCollectorItem::attributeFromAttributes(const XmlAttributes& attributes) {
    // A missing "bsd" does not keep a slice out; it still counts as a member and shows up in
    // description1.
    if (m_liveReport && attributes.contains("key") && attributes.contains("status"))
        members.push_back({attributes.string("key"), attributes.string("bsd"), attributes.string("status")});
    return nullptr;
}

bool RaidStatCollectorItem::hasMemberBeginningWith(const QString& slice) const {
    // The prefix test below would accept an empty text for a named member, and the set would then
    // claim a slice nobody named.
    if (slice.isEmpty())
        return false;
    // The match is on the beginning of the name, so "disk2" finds the set through its member
    // "disk2s1".
    return std::any_of(members.begin(), members.end(),
                       [&](const RaidStatCollectorMember& member) { return member.bsd.startsWith(slice); });
}

QString RaidStatCollectorItem::partitionForSlice(const QString& slice) const {
    return hasMemberBeginningWith(slice) ? bsd : QString();
}

QString RaidStatCollectorItem::statusForSlice(const QString& slice) const {
    return hasMemberBeginningWith(slice) ? status : QString();
}

QString RaidStatCollectorItem::description() const {
    return "key = " + CollectorText::orNull(key) + ", bsd = " + CollectorText::orNull(bsd) +
           ", slices = " + QString::number(members.size());
}

RaidStatCollector::RaidStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> RaidStatCollector::createItem() const {
    return std::make_shared<RaidStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> RaidStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void RaidStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) {
    auto& set = static_cast<RaidStatCollectorItem&>(item);
    // Set before the early return, so that a history report also turns the flag off. Left on from
    // the last live report, it would let the history report clear and rebuild the members.
    set.m_liveReport = mode == 0;
    if (mode != 0)
        return;
    attributes.assignString("bsd", set.bsd);
    attributes.assignString("status", set.status);
}

std::shared_ptr<RaidStatCollectorItem> RaidStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<RaidStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Include);
}

QStringList RaidStatCollector::disksForBSDKey(const QString& bsd) const {
    return ItemLookup::disksForBSDKey<RaidStatCollectorItem>(
        *this, bsd, [](const RaidStatCollectorItem& set, QStringList& disks) {
            for (const RaidStatCollectorMember& member : set.members)
                if (!member.bsd.isNull())
                    disks.append(member.bsd);
        });
}

QString RaidStatCollector::partitionForSlice(const QString& slice) const {
    // A set that holds the slice but has no BSD name of its own also answers null, so the search
    // goes on to the next set.
    for (const auto& item : items())
        if (QString partition = static_cast<const RaidStatCollectorItem&>(*item).partitionForSlice(slice);
            !partition.isNull())
            return partition;
    return {};
}

QString RaidStatCollector::description1() const {
    QString text;
    for (const auto& item : items()) {
        const auto& set = static_cast<const RaidStatCollectorItem&>(*item);
        std::vector<CollectorText::DescribedMember> slices;
        for (const RaidStatCollectorMember& member : set.members)
            slices.push_back({member.key, member.bsd, member.status});
        text += CollectorText::describedSet(
            "Raid Disk",
            {"name = " + CollectorText::orNull(set.name), "key = " + CollectorText::orNull(set.key),
             "bsd = " + CollectorText::orNull(set.bsd), "status = " + CollectorText::orNull(set.status)},
            "Slices", slices);
    }
    return text;
}
