#pragma once

#include "collectors/StatCollector.h"

// One battery. Not asked for by this program; kept for agents that send it.
class BatteryStatCollectorItem : public StatCollectorItem {
public:
    BatteryStatCollectorItem();

    QString name;
    double percentage = -1;
    double health = -1;
    qint64 time = -1;
    qint64 condition = -1;
    qint64 source = -1;
    qint64 state = -1;
    qint64 cycles = -1;
    qint64 type = -1;
};

// Charge, state and power source per battery (slots 0 to 2), in the items' rings.
class BatteryStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "battery";
    static constexpr int kSampleCount = 3;
    static constexpr int kStorageType = 2;

    BatteryStatCollector();

    double updateFrequencyForVersion(qint64 protocolVersion) const override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
