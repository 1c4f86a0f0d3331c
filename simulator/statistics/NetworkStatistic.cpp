/*
 * Simulates the traffic of two fixed network interfaces plus one aggregate entry. items()
 * describes the entries, and sample() turns an entry's key into figures for one slot through
 * rates(). The aggregate has no traffic of its own: it is summed from the same per-interface
 * curves, so it agrees with the interfaces apart from rounding.
 */
#include "simulator/statistics/NetworkStatistic.h"

namespace {

struct Interface {
    const char* bsd;
    const char* name;
    const char* addresses;
    const char* mac;
    double peakDownload;
};
constexpr Interface interfaces[] = {
    {"en0", "Ethernet", "192.168.1.20,fe80::1c2b:3aff:fe4d:5e6f", "3c:07:54:1a:2b:3c", 12e6},
    {"en1", "Wi-Fi", "192.168.1.21", "3c:07:54:1a:2b:3d", 3e6},
};
// Key of the aggregate entry. items() hands it out and rates() compares against it, so both must
// use this constant.
const QString all = QStringLiteral("_all");

} // namespace

QList<SimulatedItem> NetworkStatistic::items(const ReplyContext&) const {
    SimulatedItem aggregate;
    aggregate.key = all;
    aggregate.keyed = false;
    QList<SimulatedItem> items = {aggregate};
    for (const Interface& interface : interfaces) {
        SimulatedItem item;
        item.key = QString::fromLatin1(interface.bsd);
        item.attributes.append(QStringLiteral("name"), QString::fromLatin1(interface.name));
        item.attributes.append(QStringLiteral("ip"), QString::fromLatin1(interface.addresses));
        item.attributes.append(QStringLiteral("mac"), QString::fromLatin1(interface.mac));
        item.attributes.append(QStringLiteral("bsd"), item.key);
        items.append(item);
    }
    return items;
}

// A key that matches no interface gives zero for both rates.
std::pair<double, double> NetworkStatistic::rates(const ReplyContext& context, const QString& interface,
                                                  double time, double slotSeconds) const {
    double download = 0;
    double upload = 0;
    for (const Interface& candidate : interfaces) {
        const QString bsd = QString::fromLatin1(candidate.bsd);
        if (interface != all && interface != bsd)
            continue;
        // Cubing flattens middling values so that peaks stand out: a burst of 0.5 on the 12e6
        // interface gives 12e6 * 0.125 = 1.5e6 bytes per second.
        const double burst = wander(context, bsd + QStringLiteral("-down"), time, slotSeconds);
        download += candidate.peakDownload * burst * burst * burst;
        // Upload follows a curve of its own, not cubed, and tops out at a fifth of the download
        // peak, 2.4e6 for the first interface.
        upload +=
            candidate.peakDownload * 0.2 * wander(context, bsd + QStringLiteral("-up"), time, slotSeconds);
    }
    return {download, upload};
}

QXmlStreamAttributes NetworkStatistic::sample(const ReplyContext& context, const SimulatedItem& item,
                                              double time, double slotSeconds) const {
    const auto [download, upload] = rates(context, item.key, time, slotSeconds);
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("d"), whole(download));
    attributes.append(QStringLiteral("u"), whole(upload));
    attributes.append(QStringLiteral("d_raw"), whole(download * slotSeconds));
    attributes.append(QStringLiteral("u_raw"), whole(upload * slotSeconds));
    return attributes;
}
