#include "simulator/statistics/LoadStatistic.h"

#include "simulator/statistics/CpuStatistic.h"

#include <algorithm>

QXmlStreamAttributes LoadStatistic::sample(const ReplyContext& context, double time,
                                           double slotSeconds) const {
    constexpr double cores = 8;
    // A longer average is the same figure seen over a longer slot: its fast wanderings flatten out.
    const auto load = [&](double averageSeconds) {
        const double slot = std::max(slotSeconds, averageSeconds);
        const double queue = 0.7 + 0.6 * wander(context, u"queue", time, slot);
        return cores * CpuStatistic::busyPercent(context, time, slot) / 100 * queue;
    };
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("one"), number(load(60)));
    attributes.append(QStringLiteral("fv"), number(load(300)));
    attributes.append(QStringLiteral("ff"), number(load(900)));
    return attributes;
}
