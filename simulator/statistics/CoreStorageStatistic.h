#pragma once

#include "simulator/statistics/ItemStatistic.h"

// A logical volume group over an SSD and a hard disk; no samples.
class CoreStorageStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("corestorage"); }

protected:
    QString keyAttribute() const override { return QStringLiteral("key"); }
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
};
