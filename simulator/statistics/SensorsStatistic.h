#pragma once

#include "simulator/statistics/ItemStatistic.h"

// Temperatures, a fan, a voltage and a power reading, warming and spinning with the processor's use. Each
// sensor reports the lowest and highest readings it can give as its recorded extremes.
class SensorsStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("sensors"); }

protected:
    QList<SimulatedItem> items(const ReplyContext& context) const override;
    QXmlStreamAttributes sample(const ReplyContext& context, const SimulatedItem& item, double time,
                                double slotSeconds) const override;
};
