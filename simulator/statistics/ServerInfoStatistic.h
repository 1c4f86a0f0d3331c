#pragma once

#include "simulator/statistics/CollectorStatistic.h"

// What the agent says about itself on every fetch; clients keep nothing of it.
class ServerInfoStatistic : public CollectorStatistic {
public:
    QString type() const override { return QStringLiteral("serverinfo"); }

protected:
    bool hasSamples() const override { return false; }
    QXmlStreamAttributes liveAttributes(const ReplyContext& context) const override;
};
