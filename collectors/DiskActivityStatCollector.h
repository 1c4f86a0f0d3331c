#pragma once

#include "collectors/StatCollector.h"

#include <QStringList>

// One disk device.
class DiskActivityStatCollectorItem : public StatCollectorItem {
public:
    DiskActivityStatCollectorItem();

    QString bsd;
    // The first name received, as sent.
    QString name;
    // The names of the volumes mounted from the device, as first received; empty until then.
    QStringList mounts;
    // Not reported by the agent's replies; null here unless set in code.
    QString serial;

    QString description() const;
};

// Throughput per disk: read and write bytes per second, read and write operations per second (slots 0
// to 3) and the same four as raw figures (slots 4 to 7), in the items' rings.
class DiskActivityStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "diskactivity";
    static constexpr int kSampleCount = 8;
    static constexpr int kStorageType = 2;

    DiskActivityStatCollector();

    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The first disk, temporary ones included, with that BSD name; null when none.
    std::shared_ptr<DiskActivityStatCollectorItem> itemWithBSD(const QString& bsd) const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
