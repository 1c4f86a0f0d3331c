#pragma once

#include "simulator/statistics/ItemStatistic.h"

// The mounted volumes with their used, free and total space in bytes and the used percentage; the boot
// volume also tells what kinds of files fill it.
class VolumesStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("disks"); }

protected:
    QList<SimulatedItem> items(const ReplyContext& context) const override;
    QXmlStreamAttributes sample(const ReplyContext& context, const SimulatedItem& item, double time,
                                double slotSeconds) const override;
};
