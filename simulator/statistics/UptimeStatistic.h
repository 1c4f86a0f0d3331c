#pragma once

#include "simulator/statistics/CollectorStatistic.h"

// Seconds since the simulated computer started; no samples.
class UptimeStatistic : public CollectorStatistic {
public:
    QString type() const override { return QStringLiteral("uptime"); }

protected:
    bool hasSamples() const override { return false; }
    QXmlStreamAttributes liveAttributes(const ReplyContext& context) const override;
};
