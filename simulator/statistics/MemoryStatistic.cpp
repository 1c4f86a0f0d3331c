#include "simulator/statistics/MemoryStatistic.h"

#include <algorithm>

namespace {

constexpr double gibibyte = 1024.0 * 1024 * 1024;
constexpr double total = 16 * gibibyte;
constexpr double swapTotal = 2 * gibibyte;
constexpr int desktopPlatform = 7;

} // namespace

QXmlStreamAttributes MemoryStatistic::sample(const ReplyContext& context, double time,
                                             double slotSeconds) const {
    const double usedShare = 0.35 + 0.5 * wander(context, u"used", time, slotSeconds);
    const double used = total * usedShare;
    const double wired = used * 0.18;
    const double compressed = used * 0.12 * wander(context, u"compressed", time, slotSeconds);
    const double app = used - wired - compressed;
    const double inactive = (total - used) * (0.3 + 0.3 * wander(context, u"inactive", time, slotSeconds));
    const double free = total - used - inactive;
    const double swapUsed = swapTotal * std::clamp((usedShare - 0.6) * 3, 0.0, 1.0);
    const double running = std::max(0.0, time - context.bootTime);

    QXmlStreamAttributes attributes;
    const auto add = [&](const char* name, double value, int decimals = 0) {
        attributes.append(QString::fromLatin1(name), number(value, decimals));
    };
    add("to", total);
    add("f", free);
    add("pi", running * 31);
    add("po", running * 4);
    add("pif", 400 * wander(context, u"page-in", time, slotSeconds), 1);
    add("pof", 60 * wander(context, u"page-out", time, slotSeconds), 1);
    add("su", swapUsed);
    add("st", swapTotal);
    add("a", app * 0.85);
    add("i", inactive);
    if (context.platform == desktopPlatform) {
        add("w", wired);
        add("c", compressed);
        add("pressure", std::clamp((usedShare - 0.45) * 160, 0.0, 100.0), 1);
        add("filecache", inactive * 0.7);
        add("app", app);
    } else {
        add("u", used);
        add("buf", wired * 0.3);
        add("ca", inactive * 0.7);
    }
    return attributes;
}
