#pragma once

#include "collectors/StatCollector.h"

#include <QStringList>

// One software RAID set.
class SoftRAIDStatCollectorItem : public StatCollectorItem {
public:
    SoftRAIDStatCollectorItem();

    QString bsd;
    // Not sent in the reports; null unless set in code.
    QString name;
    // The BSD names of the member disks: every name any live report listed, in order of first arrival.
    QStringList members;

    QString description() const;
};

// Software RAID sets and their member disks; no samples.
class SoftRAIDStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "softraid";
    static constexpr int kStorageType = 2;

    SoftRAIDStatCollector();

    // Every set the agent names is kept, temporary ones included.
    std::shared_ptr<StatCollectorItem> xmlItemWithKey(const QString& key) override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The members of every set with that BSD name, in order; empty when no set has it.
    QStringList disksForBSDKey(const QString& bsd) const;
    // The first set, temporary ones included, with that BSD name; null when none.
    std::shared_ptr<SoftRAIDStatCollectorItem> itemWithBSD(const QString& bsd) const;
    // The whole disk of a slice ("disk2s3" gives "disk2"); a name without "disk" comes back as it is.
    static QString rootBSDDiskForKey(const QString& bsd);

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
