#pragma once

#include "collectors/StatCollector.h"

// One hardware sensor: a temperature, a fan, a voltage...
class SensorStatCollectorItem : public StatCollectorItem {
public:
    SensorStatCollectorItem();

    // As the agent sent it (entities not replaced).
    QString name;
    // The agent's kind of sensor, by which values are formatted.
    qint64 type = 0;
    // The agent shows the sensor by default; once set it stays set.
    bool defaultSensor = false;
    // -1 until the agent has recorded a reading.
    double lowestRecordedValue = -1;
    double highestRecordedValue = 0;

    // Every kind that is not a fan (2), voltage (3), current (4), power (5), light (7), frequency (8), plain
    // number (9) or flow (10) is a temperature, read in degrees Celsius.
    static bool isTemperature(qint64 type);

    // By type, then by name without regard to case.
    int sort(const StatCollectorItem& other) const override;
    QString description() const;
};

// Sensor readings (slot 0) and their share of the sensor's range (slot 1), in the items' rings.
class SensorsStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "sensors";
    static constexpr int kSampleCount = 2;
    static constexpr int kStorageType = 2;

    SensorsStatCollector();

    double updateFrequencyForVersion(qint64 protocolVersion) const override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The permanent sensor with the key; failing that, the first sensor whose alternate key it is. Ingestion
    // looks up by key only.
    std::shared_ptr<SensorStatCollectorItem> itemWithKey(const QString& key);

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
