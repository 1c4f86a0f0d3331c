/*
 * Configures the shared ingestion for battery statistics and turns battery elements into typed
 * items. The constructor fills the configuration that the base class works from, and xmlUpdateItem
 * copies the attributes of a live element into the fields of one battery.
 */
#include "collectors/BatteryStatCollector.h"

BatteryStatCollectorItem::BatteryStatCollectorItem()
    : StatCollectorItem(BatteryStatCollector::kSampleCount) {}

BatteryStatCollector::BatteryStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    // The last key present wins: a sample with both "sample" and "id" is identified by "id".
    config.addSampleIDKeys = {"sample", "id"};
    config.addSampleMap = {{"percentage", 0}, {"state", 1}, {"source", 2}};
    config.itemAttributeKeys = {"uuid"};
    config.xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> BatteryStatCollector::createItem() const {
    return std::make_shared<BatteryStatCollectorItem>();
}

double BatteryStatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 6.0;
}

void BatteryStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                         qint64 mode) {
    // Mode 0 is the live report; an element of any other mode leaves the battery's fields
    // untouched.
    if (mode != 0)
        return;
    // The unchecked cast relies on createItem making nothing but battery items.
    auto& battery = static_cast<BatteryStatCollectorItem&>(item);
    attributes.assignString("name", battery.name);
    battery.source = attributes.integer("source");
    battery.time = attributes.integer("time");
    battery.state = attributes.integer("state");
    battery.condition = attributes.integer("condition");
    battery.cycles = attributes.integer("cycles");
    battery.type = attributes.integer("type");
    battery.health = attributes.number("health");
    battery.percentage = attributes.number("percentage");
}
