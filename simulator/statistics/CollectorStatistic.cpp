#include "simulator/statistics/CollectorStatistic.h"

#include "simulator/StorageModes.h"

void CollectorStatistic::answer(const StatRequest& request, ReplyContext& context) const {
    const qsizetype modes = hasSamples() ? request.identifiers.size() : 1;
    for (int mode = 0; mode < modes; ++mode) {
        const StorageModes::Window window =
            hasSamples() ? StorageModes::newerThan(mode, request.identifiers[mode], context.now)
                         : StorageModes::Window{1, 0};
        if (mode > 0 && window.count() == 0)
            continue;
        startStat(context, mode, hasSamples());
        if (window.count() > 0)
            context.xml.writeAttribute(QStringLiteral("samples"), QString::number(window.count()));
        if (mode == 0)
            context.xml.writeAttributes(liveAttributes(context));
        writeSamples(context, mode, window,
                     [&](double time, double slot) { return sample(context, time, slot); });
        context.xml.writeEndElement();
    }
}

QXmlStreamAttributes CollectorStatistic::liveAttributes(const ReplyContext&) const {
    return {};
}

QXmlStreamAttributes CollectorStatistic::sample(const ReplyContext&, double, double) const {
    return {};
}
