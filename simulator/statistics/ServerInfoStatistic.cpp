/*
 * Reports the agent's name, platform and boot time straight from the reply context, as live
 * attributes because there are no samples.
 */
#include "simulator/statistics/ServerInfoStatistic.h"

QXmlStreamAttributes ServerInfoStatistic::liveAttributes(const ReplyContext& context) const {
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("name"), context.name);
    attributes.append(QStringLiteral("platform"), QString::number(context.platform));
    attributes.append(QStringLiteral("boot"), whole(context.bootTime));
    return attributes;
}
