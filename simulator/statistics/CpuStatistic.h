#pragma once

#include "simulator/statistics/CollectorStatistic.h"

// Processor shares in percent (user, system, nice) and the live task and thread counts.
class CpuStatistic : public CollectorStatistic {
public:
    QString type() const override { return QStringLiteral("cpu"); }
    // The share of the processors in use over a slot, in percent; the load averages follow it too.
    static double busyPercent(const ReplyContext& context, double time, double slotSeconds);

protected:
    QXmlStreamAttributes liveAttributes(const ReplyContext& context) const override;
    QXmlStreamAttributes sample(const ReplyContext& context, double time, double slotSeconds) const override;
};
