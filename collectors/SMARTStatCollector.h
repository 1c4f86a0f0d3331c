#pragma once

#include "collectors/SMARTStatCollectorAttribute.h"
#include "collectors/StatCollector.h"

#include <QVariantMap>

#include <map>

// One drive as its self-monitoring reports it.
class SMARTStatCollectorItem : public StatCollectorItem {
public:
    SMARTStatCollectorItem();

    // The drive reports good health.
    bool overallStatus = false;
    QString model;
    QString bsd;
    // Not reported by the agent's replies: false, null and 0 here unless set in code.
    bool nvme = false;
    QString serial;
    QString firmware;
    qint64 nvmeTemperature = 0;
    // The drive's attributes by number written in decimal; replies never fill it.
    std::map<QString, SMARTStatCollectorAttribute> attributes;

    // Null for 0; otherwise the attribute of that number, made when missing.
    SMARTStatCollectorAttribute* attributeWithID(int32_t attributeID);
    // An NVMe drive's own figure; otherwise the value of attribute 194, else of 190, passing over a value
    // that reads 128. Null when there is none.
    QString temperature() const;
    QString description() const;
};

// Drive health, fetched once a minute; no samples.
class SMARTStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "smart";
    static constexpr int kStorageType = 2;

    SMARTStatCollector();

    double updateFrequencyForVersion(qint64 protocolVersion) const override;
    // Every storage mode updates the drive.
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;
    // The smallest of the drives' newest identifiers; -1 without drives.
    double lowestSampleForStorageType(qint64 mode) const override;

    // The first permanent drive with that BSD name; null when none.
    std::shared_ptr<SMARTStatCollectorItem> itemWithBSD(const QString& bsd) const;
    // Every drive in order under "items": its "status", its "model", "firmware" and "serial" when known, and
    // its "attributes" with their "id", "current", "worst", "threshold" and, when known, "value" and "name".
    QVariantMap overview() const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
