#include "simulator/statistics/CpuStatistic.h"

#include <cmath>
#include <numbers>

double CpuStatistic::busyPercent(const ReplyContext& context, double time, double slotSeconds) {
    const double activity = context.noise.wander(SmoothNoise::channel(u"cpu-busy"), time, slotSeconds);
    // Busier by day than by night.
    const double rhythm = 0.75 + 0.25 * std::sin(2 * std::numbers::pi * (time / 86400.0 - 0.25));
    return 2 + 88 * activity * activity * rhythm;
}

QXmlStreamAttributes CpuStatistic::liveAttributes(const ReplyContext& context) const {
    const double tasks = std::round(380 + 90 * wander(context, u"tasks", context.now, 1));
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("tasks"), whole(tasks));
    attributes.append(QStringLiteral("threads"), whole(tasks * 4.6));
    return attributes;
}

QXmlStreamAttributes CpuStatistic::sample(const ReplyContext& context, double time,
                                          double slotSeconds) const {
    const double busy = busyPercent(context, time, slotSeconds);
    const double systemShare = 0.2 + 0.2 * wander(context, u"system", time, slotSeconds);
    const double nice = busy * 0.05 * wander(context, u"nice", time, slotSeconds);
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("u"), number((busy - nice) * (1 - systemShare)));
    attributes.append(QStringLiteral("s"), number((busy - nice) * systemShare));
    attributes.append(QStringLiteral("n"), number(nice));
    return attributes;
}
