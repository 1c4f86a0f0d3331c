#pragma once

#include "simulator/statistics/ItemStatistic.h"

// Reads and writes of each physical disk, in bytes and operations per second.
class DiskActivityStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("diskactivity"); }

protected:
    QList<SimulatedItem> items(const ReplyContext& context) const override;
    QXmlStreamAttributes sample(const ReplyContext& context, const SimulatedItem& item, double time,
                                double slotSeconds) const override;
};
