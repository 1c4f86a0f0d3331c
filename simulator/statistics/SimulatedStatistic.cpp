/*
 * Holds the XML writing and the randomness that the statistics share. startStat() opens the stat
 * element and leaves it open, so that callers can add further attributes and then children, and
 * must close it themselves; writeSamples() adds the sample children.
 */
#include "simulator/statistics/SimulatedStatistic.h"

#include "simulator/StorageModes.h"

void SimulatedStatistic::startStat(ReplyContext& context, int mode, bool withIdentifier) const {
    context.xml.writeStartElement(QStringLiteral("stat"));
    context.xml.writeAttribute(QStringLiteral("type"), type());
    context.xml.writeAttribute(QStringLiteral("interval"), QString::number(mode));
    if (withIdentifier)
        context.xml.writeAttribute(QStringLiteral("id"),
                                   QString::number(StorageModes::newestIdentifier(mode, context.now)));
    context.xml.writeAttribute(QStringLiteral("session"), QString::number(context.session));
}

void SimulatedStatistic::writeSamples(ReplyContext& context, int mode, const StorageModes::Window& window,
                                      const SampleValues& values) {
    const double slot = double(StorageModes::secondsPerSlot[mode]);
    // Both ends are included, and a window whose first identifier is past its newest writes
    // nothing.
    for (qint64 id = window.first; id <= window.newest; ++id) {
        const double time = StorageModes::timeOfIdentifier(mode, id);
        context.xml.writeEmptyElement(QStringLiteral("s"));
        context.xml.writeAttribute(QStringLiteral("sample"), QString::number(id));
        context.xml.writeAttribute(QStringLiteral("time"), whole(time));
        context.xml.writeAttributes(values(time, slot));
    }
}

double SimulatedStatistic::wander(const ReplyContext& context, QStringView figure, double time,
                                  double slotSeconds) const {
    // Mixing in the type gives figures of the same name in two statistics separate channels. The
    // factor 31 makes the mix depend on order; without it a figure named like its type would
    // cancel to 0.
    const quint64 channel = SmoothNoise::channel(type()) ^ (SmoothNoise::channel(figure) * 31);
    return context.noise.wander(channel, time, slotSeconds);
}
