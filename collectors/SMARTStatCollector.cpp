#include "collectors/SMARTStatCollector.h"

#include "collectors/ItemLookup.h"

SMARTStatCollectorItem::SMARTStatCollectorItem() : StatCollectorItem(SMARTStatCollector::kSampleCount) {}

SMARTStatCollector::SMARTStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"uuid"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> SMARTStatCollector::createItem() const {
    return std::make_shared<SMARTStatCollectorItem>();
}

double SMARTStatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 60.0;
}

void SMARTStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                       qint64 mode) {
    (void)mode;
    auto& drive = static_cast<SMARTStatCollectorItem&>(item);
    drive.model = attributes.string("name");
    drive.bsd = attributes.string("bsd");
    drive.overallStatus = attributes.boolean("status");
}

double SMARTStatCollector::lowestSampleForStorageType(qint64 mode) const {
    double lowest = -1;
    for (const auto& item : items()) {
        const double newest = item->lowestSampleForStorageType(mode);
        lowest = lowest == -1 ? newest : std::min(lowest, newest);
    }
    return lowest;
}

std::shared_ptr<SMARTStatCollectorItem> SMARTStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<SMARTStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Skip);
}
