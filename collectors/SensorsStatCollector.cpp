/*
 * Describes sensors to the shared collector code: which attributes identify a sample or an item,
 * which carry values, and how an item is filled, ordered and found. createItem() makes every item
 * a SensorStatCollectorItem, and the unchecked casts in the other methods rest on that.
 */
#include "collectors/SensorsStatCollector.h"

#include "collectors/CollectorText.h"

SensorStatCollectorItem::SensorStatCollectorItem() : StatCollectorItem(SensorsStatCollector::kSampleCount) {}

// Kinds not listed, such as 0, 1, 6 or one an agent adds later, count as temperatures.
bool SensorStatCollectorItem::isTemperature(qint64 type) {
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
        return false;
    default:
        return true;
    }
}

int SensorStatCollectorItem::sort(const StatCollectorItem& other) const {
    const auto& sensor = static_cast<const SensorStatCollectorItem&>(other);
    if (type != sensor.type)
        return type < sensor.type ? -1 : 1;
    // Names that differ only in case, such as "Fan" and "fan", compare as 0 within one type.
    return name.compare(sensor.name, Qt::CaseInsensitive);
}

QString SensorStatCollectorItem::description() const {
    return "Sensor - " + CollectorText::orNull(name) + ", key - " + CollectorText::orNull(key) + ", type - " +
           QString::number(type);
}

SensorsStatCollector::SensorsStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    // Several names share a value, so an element with both "v" and "value" keeps whichever comes
    // later among its attributes.
    config.addSampleMap = {{"v", 0}, {"value", 0}, {"s", 0}, {"p", 1}, {"percentage", 1}};
    config.itemAttributeKeys = {"uuid", "n"};
}

std::shared_ptr<StatCollectorItem> SensorsStatCollector::createItem() const {
    return std::make_shared<SensorStatCollectorItem>();
}

double SensorsStatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 6.0;
}

void SensorsStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                         qint64 mode) {
    // Only mode 0 updates the sensor's details; for other modes they stay as they were.
    if (mode != 0)
        return;
    auto& sensor = static_cast<SensorStatCollectorItem&>(item);
    // "name" wins over "n" when both are there, though "n" also serves as an item key.
    attributes.assignString(attributes.contains("name") ? "name" : "n", sensor.name);
    sensor.type = attributes.integer("type");
    if (attributes.contains("d"))
        sensor.defaultSensor = true;
    sensor.lowestRecordedValue = attributes.number("low");
    sensor.highestRecordedValue = attributes.number("high");
}

std::shared_ptr<SensorStatCollectorItem> SensorsStatCollector::itemWithKey(const QString& key) {
    if (auto found = StatCollector::itemWithKey(key))
        return std::static_pointer_cast<SensorStatCollectorItem>(found);
    // An empty key that is not null goes on to the walk. Qt's == treats null and empty strings as
    // equal, so the walk must skip null alternate keys, or such a key would match the first sensor
    // without one.
    if (key.isNull())
        return nullptr;
    // A walk, but only for a key that no sensor has; nothing in the program sets alternate keys.
    for (const auto& item : items())
        if (!item->alternateKey.isNull() && item->alternateKey == key)
            return std::static_pointer_cast<SensorStatCollectorItem>(item);
    return nullptr;
}
