#pragma once

#include "simulator/statistics/CollectorStatistic.h"

// The 1-, 5- and 15-minute load averages of an eight-core computer, following its processor use.
class LoadStatistic : public CollectorStatistic {
public:
    QString type() const override { return QStringLiteral("load"); }

protected:
    QXmlStreamAttributes sample(const ReplyContext& context, double time, double slotSeconds) const override;
};
