#pragma once

#include "collectors/StatCollector.h"

#include <QStringList>

// One software RAID set.
class SoftRAIDStatCollectorItem : public StatCollectorItem {
public:
    SoftRAIDStatCollectorItem();

    QString bsd;
    // The BSD names of the member disks: every name any live report listed, in order of first arrival.
    QStringList members;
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

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
