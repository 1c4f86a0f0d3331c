/*
 * Keeps software RAID sets as items that carry a BSD name and a list of member disks, with no
 * samples behind them. The base class drives ingestion: it asks for the item with the reported
 * key, then hands the attributes over to be stored on it. The lookups by BSD name read what those
 * reports left behind.
 */
#include "collectors/SoftRAIDStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"

SoftRAIDStatCollectorItem::SoftRAIDStatCollectorItem() : StatCollectorItem(0) {}

QString SoftRAIDStatCollectorItem::description() const {
    return "key = " + CollectorText::orNull(key) + ", bsd = " + CollectorText::orNull(bsd) +
           ", slices = " + QString::number(members.size());
}

SoftRAIDStatCollector::SoftRAIDStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> SoftRAIDStatCollector::createItem() const {
    return std::make_shared<SoftRAIDStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> SoftRAIDStatCollector::xmlItemWithKey(const QString& key) {
    // Hands back a temporary item as it is, where the base would answer null and so have it made
    // permanent.
    return findOrCreateItem(key);
}

void SoftRAIDStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                          qint64 mode) {
    // Only live reports, mode 0, change a set.
    if (mode != 0)
        return;
    auto& set = static_cast<SoftRAIDStatCollectorItem&>(item);
    attributes.assignString("bsd", set.bsd);
    const std::optional<std::string_view> members = attributes.value("members");
    // The list is split only when the raw text holds a name not stored yet.
    if (members && !CollectorText::holdsEveryPiece(*members, set.members))
        CollectorText::appendMissing(set.members, attributes.string("members").split(','));
}

QStringList SoftRAIDStatCollector::disksForBSDKey(const QString& bsd) const {
    return ItemLookup::disksForBSDKey<SoftRAIDStatCollectorItem>(
        *this, bsd,
        [](const SoftRAIDStatCollectorItem& set, QStringList& disks) { disks.append(set.members); });
}

std::shared_ptr<SoftRAIDStatCollectorItem> SoftRAIDStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<SoftRAIDStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Include);
}

QString SoftRAIDStatCollector::rootBSDDiskForKey(const QString& bsd) {
    if (!bsd.contains(QStringLiteral("disk")))
        return bsd;
    QString rest = bsd;
    // "disk" goes first because its own "s" would pass for the slice mark: "disk2s3" becomes
    // "2s3", then "2".
    rest.remove(QStringLiteral("disk"));
    if (const qsizetype slice = rest.indexOf(u's'); slice >= 0)
        rest.truncate(slice);
    return "disk" + rest;
}
