/*
 * Reports the seconds between boot and now as one live attribute, with two decimals.
 */
#include "simulator/statistics/UptimeStatistic.h"

QXmlStreamAttributes UptimeStatistic::liveAttributes(const ReplyContext& context) const {
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("u"), number(context.now - context.bootTime));
    return attributes;
}
