#pragma once

#include "simulator/statistics/ItemStatistic.h"

// The physical disks with their make and partitions; no samples.
class DiskInfoStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("diskinfo"); }

protected:
    QString keyAttribute() const override { return QStringLiteral("key"); }
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
};
