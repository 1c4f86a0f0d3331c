#pragma once

#include "simulator/statistics/ItemStatistic.h"

// The running processes with their processor, memory, disk and network figures. They are listed only while
// the client asks for them by selection keys ("cpu", "memory", "disks"...); some come and go.
class ProcessesStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("processes"); }

protected:
    QString keyAttribute() const override { return QStringLiteral("key"); }
    bool hasSamples() const override { return false; }
    QList<SimulatedItem> items(const ReplyContext& context) const override;
    Asked requested(const StatRequest& request, const QList<SimulatedItem>& items) const override;
};
