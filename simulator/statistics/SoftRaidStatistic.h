#pragma once

#include "simulator/statistics/ItemStatistic.h"

// The software RAID set that spans two drives; no samples.
class SoftRaidStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("softraid"); }

protected:
    QString keyAttribute() const override { return QStringLiteral("key"); }
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
};
