#pragma once

#include "collectors/StatCollector.h"

// One drive as its self-monitoring reports it.
class SMARTStatCollectorItem : public StatCollectorItem {
public:
    SMARTStatCollectorItem();

    // The drive reports good health.
    bool overallStatus = false;
    QString model;
    QString bsd;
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

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
