#pragma once

#include "simulator/statistics/CollectorStatistic.h"

// Memory of a 16 GiB computer, in bytes, with the figures its platform reports: the desktop agent's set
// (wired, active, compressed, pressure, app memory, file cache) or the Unix set (used, buffers, cache).
class MemoryStatistic : public CollectorStatistic {
public:
    QString type() const override { return QStringLiteral("memory"); }

protected:
    QXmlStreamAttributes sample(const ReplyContext& context, double time, double slotSeconds) const override;
};
