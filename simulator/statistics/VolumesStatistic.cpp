/*
 * Reports the volumes of SimulatedDisks::volumes, keyed by UUID. items() gives the fixed
 * description, and sample() finds the volume again by that key and computes its space at a point
 * in time. Names, mounts and the breakdown by file kind stay constant, while the used space
 * drifts.
 */
#include "simulator/statistics/VolumesStatistic.h"

#include "simulator/statistics/SimulatedDisks.h"

#include <algorithm>
#include <cmath>

namespace {

// The result points into the constexpr table, so it stays valid for the whole run; null means an
// unknown key.
const SimulatedDisks::Volume* volumeOf(const QString& uuid) {
    const auto& volumes = SimulatedDisks::volumes;
    const auto found =
        std::find_if(volumes.begin(), volumes.end(), [&](const SimulatedDisks::Volume& volume) {
            return uuid == QLatin1String(volume.uuid);
        });
    return found == volumes.end() ? nullptr : &*found;
}

// The agent escapes a volume's name before its writer escapes the attribute again; clients undo the first.
QString escapedName(const char* name) {
    // The & in "Photos & Music" becomes &amp; here, and the XML writer then makes it &amp;amp;.
    return QString::fromUtf8(name).toHtmlEscaped();
}

// The shares add up to 1, so the kinds fill the used space: 500e9 * 0.62 = 310e9 bytes gives an
// s-app of 55.8e9. They rest on the table's usedShare and do not follow the drift in sample().
void addFileKinds(QXmlStreamAttributes& attributes, double used) {
    constexpr std::pair<const char*, double> kinds[] = {{"s-app", 0.18},   {"s-audio", 0.06},
                                                        {"s-backup", 0.0}, {"s-movies", 0.12},
                                                        {"s-other", 0.5},  {"s-photos", 0.14}};
    attributes.append(QStringLiteral("sizes"), QStringLiteral("1"));
    for (const auto& [kind, share] : kinds)
        attributes.append(QString::fromLatin1(kind), QString::number(used * share, 'f', 0));
}

} // namespace

QList<SimulatedItem> VolumesStatistic::items(const ReplyContext&) const {
    QList<SimulatedItem> items;
    for (const SimulatedDisks::Volume& volume : SimulatedDisks::volumes) {
        SimulatedItem item;
        item.key = QString::fromLatin1(volume.uuid);
        item.attributes.append(QStringLiteral("n"), escapedName(volume.name));
        if (volume.boot)
            item.attributes.append(QStringLiteral("boot"), QStringLiteral("1"));
        item.attributes.append(QStringLiteral("mount"), QString::fromUtf8(volume.mount));
        item.attributes.append(QStringLiteral("type"), QString::number(volume.type));
        if (volume.boot)
            addFileKinds(item.attributes, volume.size * volume.usedShare);
        // A network share has an empty device name and gets no bsd attribute.
        if (*volume.bsd)
            item.attributes.append(QStringLiteral("bsd"), QString::fromLatin1(volume.bsd));
        items.append(item);
    }
    return items;
}

QXmlStreamAttributes VolumesStatistic::sample(const ReplyContext& context, const SimulatedItem& item,
                                              double time, double slotSeconds) const {
    const SimulatedDisks::Volume* volume = volumeOf(item.key);
    if (!volume)
        return {};
    // Space fills and frees over hours, whatever the slot.
    (void)slotSeconds;
    const double drift = context.noise.at(SmoothNoise::channel(item.key), time, 8 * 3600);
    // A drift of 0.5 leaves the table's share as it is; 0.75 turns 0.62 into 0.62 + 0.06 * 0.25 =
    // 0.635.
    const double share = volume->usedShare + 0.06 * (drift - 0.5);
    const double used = std::round(volume->size * share);
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("u"), whole(used));
    // Taken from the rounded used figure, so that u and f add up to s.
    attributes.append(QStringLiteral("f"), whole(volume->size - used));
    attributes.append(QStringLiteral("s"), whole(volume->size));
    attributes.append(QStringLiteral("p"), number(share * 100));
    return attributes;
}
