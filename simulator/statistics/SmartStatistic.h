#pragma once

#include "simulator/statistics/ItemStatistic.h"

// The health of each physical drive as its self-monitoring reports it; no samples.
class SmartStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("smart"); }

protected:
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
};
