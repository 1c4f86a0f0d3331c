/*
 * Files disk throughput and operation counts in the slots of each device's item and keeps the
 * device's description beside them. The constructor tells the shared ingestion how to identify
 * samples and items, while xmlUpdateItem reads the descriptive attributes from live reports only.
 */
#include "collectors/DiskActivityStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"

DiskActivityStatCollectorItem::DiskActivityStatCollectorItem()
    : StatCollectorItem(DiskActivityStatCollector::kSampleCount) {}

QString DiskActivityStatCollectorItem::description() const {
    return "key = " + CollectorText::orNull(key) + ", serial = " + CollectorText::orNull(serial) +
           ", bsd = " + CollectorText::orNull(bsd) + ", name = " + CollectorText::orNull(name) +
           " temporary = " + QString::number(int(temporary));
}

DiskActivityStatCollector::DiskActivityStatCollector()
    : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    // Short and long spellings lead to the same slot, as "r" and "read" both do to 0, whereas the
    // raw figures have slots 4 to 7 to themselves.
    config.addSampleMap = {
        {"r", 0},         {"read", 0},         {"w", 1},
        {"write", 1},     {"rIOPS", 2},        {"readIOPS", 2},
        {"wIOPS", 3},     {"writeIOPS", 3},    {"read_raw", 4},
        {"write_raw", 5}, {"readiops_raw", 6}, {"writeiops_raw", 7},
    };
    config.itemAttributeKeys = {"uuid"};
}

std::shared_ptr<StatCollectorItem> DiskActivityStatCollector::createItem() const {
    return std::make_shared<DiskActivityStatCollectorItem>();
}

void DiskActivityStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                              qint64 mode) {
    if (mode != 0)
        return;
    auto& disk = static_cast<DiskActivityStatCollectorItem&>(item);
    // Unlike the name and volumes below, the BSD name is read again from each live report.
    attributes.assignString("bsd", disk.bsd);
    // A device keeps the name and volumes it first appeared with.
    if (disk.name.isNull())
        disk.name = attributes.contains("n") ? attributes.string("n") : attributes.string("name");
    if (disk.mounts.isEmpty() && attributes.contains("mounts"))
        disk.mounts = attributes.string("mounts").split(',');
}

std::shared_ptr<DiskActivityStatCollectorItem>
DiskActivityStatCollector::itemWithBSD(const QString& bsd) const {
    // Temporary devices are searched too.
    return ItemLookup::itemWithBSD<DiskActivityStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Include);
}
