#pragma once

#include "simulator/statistics/SimulatedStatistic.h"

// A statistic whose samples belong to the whole computer (CPU, load, memory), or that has only a live
// description (uptime, server information).
class CollectorStatistic : public SimulatedStatistic {
public:
    void answer(const StatRequest& request, ReplyContext& context) const override;

protected:
    virtual bool hasSamples() const { return true; }
    // Attributes of the live "stat" element beside those every one carries.
    virtual QXmlStreamAttributes liveAttributes(const ReplyContext& context) const;
    // The values of the sample that covers the slot starting at `time`.
    virtual QXmlStreamAttributes sample(const ReplyContext& context, double time, double slotSeconds) const;
};
