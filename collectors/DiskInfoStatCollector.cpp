/*
 * Keeps each physical disk's description and partition list, and answers which disk a BSD name
 * lies on. A session change replaces a disk's whole description and then derives its display name
 * from it, so the name is never older than the attributes. The lookups share one match rule and
 * scan the items in order.
 */
#include "collectors/DiskInfoStatCollector.h"

namespace {

// The null check matters because QString compares null and empty as equal, and an empty
// "partitions" attribute splits into one empty entry that a null name would otherwise match.
bool holds(const DiskInfoStatCollectorItem& disk, const QString& bsd) {
    return !bsd.isNull() && (disk.key == bsd || disk.partitions.contains(bsd));
}

} // namespace

DiskInfoStatCollectorItem::DiskInfoStatCollectorItem() : StatCollectorItem(0) {}

// Presence decides, not content: an empty "name" attribute still wins over manufacturer and model.
void DiskInfoStatCollectorItem::createName() {
    const auto manufacturer = info.constFind("manufacturer");
    const auto model = info.constFind("model");
    if (info.contains("name"))
        name = info.value("name");
    else if (manufacturer != info.cend() && model != info.cend())
        name = *manufacturer + ' ' + *model;
    else if (model != info.cend())
        name = *model;
    else if (manufacturer != info.cend())
        name = *manufacturer;
    else
        name = key;
}

DiskInfoStatCollector::DiskInfoStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> DiskInfoStatCollector::createItem() const {
    return std::make_shared<DiskInfoStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> DiskInfoStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void DiskInfoStatCollector::xmlUpdateItemForSessionChange(StatCollectorItem* item,
                                                          const XmlAttributes& attributes) {
    if (!item)
        return;
    auto& disk = static_cast<DiskInfoStatCollectorItem&>(*item);
    // Cleared first, since an attribute missing from the new element would otherwise survive from
    // the previous session.
    disk.info.clear();
    disk.partitions.clear();
    attributes.forEach([&disk](std::string_view name, std::string_view value) {
        const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
        if (name == "partitions")
            disk.partitions = text.split(',');
        else
            disk.info.insert(QString::fromUtf8(name.data(), qsizetype(name.size())), text);
    });
    // Has to follow the loop: it reads the attributes just stored.
    disk.createName();
}

std::shared_ptr<DiskInfoStatCollectorItem>
DiskInfoStatCollector::physicalDiskForBSD(const QString& bsd) const {
    for (const auto& item : items()) {
        auto disk = std::static_pointer_cast<DiskInfoStatCollectorItem>(item);
        if (holds(*disk, bsd))
            return disk;
    }
    return nullptr;
}

QString DiskInfoStatCollector::physicalBSDForPartition(const QString& bsd) const {
    auto disk = physicalDiskForBSD(bsd);
    return disk ? disk->key : QString();
}

std::vector<std::shared_ptr<DiskInfoStatCollectorItem>>
DiskInfoStatCollector::stuctureForBSD(const QString& bsd) const {
    std::vector<std::shared_ptr<DiskInfoStatCollectorItem>> disks;
    for (const auto& item : items()) {
        auto disk = std::static_pointer_cast<DiskInfoStatCollectorItem>(item);
        if (holds(*disk, bsd))
            disks.push_back(disk);
    }
    return disks;
}
