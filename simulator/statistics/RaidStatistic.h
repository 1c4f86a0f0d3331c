#pragma once

#include "simulator/statistics/ItemStatistic.h"

// A mirrored RAID set with its two member slices; no samples.
class RaidStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("raid"); }

protected:
    QString keyAttribute() const override { return QStringLiteral("key"); }
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
};
