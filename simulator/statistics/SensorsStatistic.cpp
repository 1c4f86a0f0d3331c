/*
 * Produces sensor readings from a fixed table of ranges. items() announces the sensors with their
 * limits, and sample() looks the sensor up again by key and places a reading within its range.
 * Except for one temperature, that place follows the processor's busy percentage over at least 120
 * seconds, so short slots do not make the readings jump with each burst of load.
 */
#include "simulator/statistics/SensorsStatistic.h"

#include "simulator/statistics/CpuStatistic.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct Sensor {
    const char* key;
    const char* name;
    int type; // 1 temperature, 2 fan, 3 voltage, 5 power
    double low;
    double high;
    // Sent as the d attribute when true and left out when false.
    bool shownByDefault;
};
constexpr Sensor sensors[] = {
    {"TC0P", "CPU Proximity", 1, 38, 92, true},     {"TC0H", "CPU Heatsink", 1, 34, 80, true},
    {"TG0D", "GPU Diode", 1, 40, 88, false},        {"TA0P", "Ambient", 1, 22, 31, false},
    {"TM0P", "Memory Proximity", 1, 36, 64, false}, {"F0Ac", "Exhaust Fan", 2, 1200, 4800, true},
    {"VC0C", "CPU Core", 3, 0.8, 1.25, false},      {"PC0C", "CPU Package", 5, 4, 65, false},
};

// Returns a pointer into the static table, or null for an unknown key, for which sample() gives no
// attributes.
const Sensor* sensorOf(const QString& key) {
    const auto found = std::find_if(std::begin(sensors), std::end(sensors),
                                    [&](const Sensor& sensor) { return key == QLatin1String(sensor.key); });
    return found == std::end(sensors) ? nullptr : found;
}

} // namespace

QList<SimulatedItem> SensorsStatistic::items(const ReplyContext&) const {
    QList<SimulatedItem> items;
    for (const Sensor& sensor : sensors) {
        SimulatedItem item;
        item.key = QString::fromLatin1(sensor.key);
        item.attributes.append(QStringLiteral("n"), QString::fromLatin1(sensor.name));
        item.attributes.append(QStringLiteral("type"), QString::number(sensor.type));
        if (sensor.shownByDefault)
            item.attributes.append(QStringLiteral("d"), QStringLiteral("1"));
        item.attributes.append(QStringLiteral("low"), number(sensor.low));
        item.attributes.append(QStringLiteral("high"), number(sensor.high));
        items.append(item);
    }
    return items;
}

QXmlStreamAttributes SensorsStatistic::sample(const ReplyContext& context, const SimulatedItem& item,
                                              double time, double slotSeconds) const {
    const Sensor* sensor = sensorOf(item.key);
    if (!sensor)
        return {};
    // Most sensors follow the processor, slowly; the ambient temperature has a mind of its own.
    const double heat = sensor->type == 1 && item.key == QLatin1String("TA0P")
                            ? wander(context, item.key, time, slotSeconds)
                            : CpuStatistic::busyPercent(context, time, std::max(slotSeconds, 120.0)) / 100;
    // Adds up to 0.04 either way, so that sensors sharing the same heat do not move in lockstep.
    const double jitter = 0.08 * (wander(context, item.key, time, slotSeconds) - 0.5);
    // The jitter can push the share past either end, as in 0.98 + 0.04; clamping keeps the reading
    // between low and high.
    const double share = std::clamp(heat + jitter, 0.0, 1.0);
    // A share of 0.5 on a range of 38 to 92 gives 38 + 54 * 0.5 = 65.
    const double value = sensor->low + (sensor->high - sensor->low) * share;
    QXmlStreamAttributes attributes;
    // Fan speeds go out as whole numbers, the other readings with two decimals.
    attributes.append(QStringLiteral("v"), sensor->type == 2 ? whole(std::round(value)) : number(value));
    attributes.append(QStringLiteral("p"), number(share));
    return attributes;
}
