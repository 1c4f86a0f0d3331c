/*
 * Builds a process list from a fixed table, with figures computed for the current moment and not
 * per slot. items() scales the table rows by an activity value and leaves two of the processes out
 * in some minutes; requested() then decides whether the client gets the list at all. The figures
 * travel as item attributes, since the class has no samples.
 */
#include "simulator/statistics/ProcessesStatistic.h"

#include <cmath>

namespace {

// The shares are fractions of the peak rates that items() applies; a share of 0 keeps that figure
// at zero.
struct Process {
    int pid;
    const char* name;
    double cpuShare; // of the busiest process
    double memoryMiB;
    double diskShare;
    double networkShare;
};
constexpr Process processes[] = {
    {0, "kernel_task", 0.35, 2100, 0.3, 0.0},
    {1, "launchd", 0.02, 42, 0.01, 0.0},
    {118, "WindowServer", 0.6, 980, 0.05, 0.0},
    {97, "mds_stores", 0.4, 310, 0.9, 0.0},
    {241, "Safari", 0.8, 1450, 0.1, 0.9},
    {312, "Mail", 0.15, 420, 0.05, 0.3},
    {405, "Xcode", 1.0, 3200, 0.6, 0.05},
    {512, "Music", 0.1, 380, 0.02, 0.4},
    {633, "Terminal", 0.05, 120, 0.0, 0.0},
    {702, "Finder", 0.06, 210, 0.05, 0.02},
    {810, "Dock", 0.02, 95, 0.0, 0.0},
    {915, "cloudd", 0.08, 150, 0.2, 0.6},
    {1022, "coreaudiod", 0.05, 60, 0.0, 0.0},
    {1130, "syslogd", 0.01, 25, 0.1, 0.0},
    {1257, "Slack Helper", 0.3, 640, 0.02, 0.5},
    {1388, "Preview", 0.03, 180, 0.01, 0.0},
    {1402, "sshd", 0.01, 12, 0.0, 0.05},
    {1533, "Orvix Server", 0.04, 48, 0.01, 0.02},
    {1699, "softwareupdated", 0.02, 70, 0.05, 0.1},
    {1780, "bluetoothd", 0.02, 30, 0.0, 0.0},
    {1851, "photoanalysisd", 0.5, 520, 0.4, 0.0},
    {1920, "backupd", 0.25, 160, 1.0, 0.2},
};
// Processes that run only now and then, each in its own minutes.
bool comesAndGoes(int pid) {
    return pid == 1851 || pid == 1920;
}

} // namespace

QList<SimulatedItem> ProcessesStatistic::items(const ReplyContext& context) const {
    constexpr double busiestCpu = 60;
    QList<SimulatedItem> items;
    for (const Process& process : processes) {
        const QString name = QString::fromLatin1(process.name);
        // The draw below takes the whole minute, so its inputs stay the same for 60 seconds: times
        // 125 and 179 both give 2.
        const qint64 minute = qint64(std::floor(context.now / 60));
        if (comesAndGoes(process.pid) && context.noise.coin(SmoothNoise::channel(name), minute) < 0.4)
            continue;
        // One activity drives all the figures of a process, so they rise and fall together. A
        // cpuShare of 0.8 at activity 0.5 reports 60 * 0.8 * 0.5 = 24.0.
        const double activity = wander(context, name, context.now, 1);
        SimulatedItem item;
        item.key = QString::number(process.pid);
        const auto add = [&](const char* attribute, double value, int decimals = 0) {
            item.attributes.append(QString::fromLatin1(attribute), number(value, decimals));
        };
        item.attributes.append(QStringLiteral("name"), name);
        add("c", busiestCpu * process.cpuShare * activity, 1);
        // Memory moves between 90 and 110 percent of the table's figure, so an idle process still
        // holds its memory.
        add("m", process.memoryMiB * 1048576 * (0.9 + 0.2 * activity));
        add("r", 8e6 * process.diskShare * activity);
        add("w", 3e6 * process.diskShare * activity);
        add("u", 4e5 * process.networkShare * activity);
        add("d", 2e6 * process.networkShare * activity);
        add("t", context.now);
        items.append(item);
    }
    return items;
}

ItemStatistic::Asked ProcessesStatistic::requested(const StatRequest& request,
                                                   const QList<SimulatedItem>& items) const {
    // One non-empty key in any group selects the whole list; which key it is makes no difference.
    // A group without keys, or with just empty ones, counts as no selection, because joining empty
    // strings gives an empty string.
    const bool selected =
        std::any_of(request.groups.begin(), request.groups.end(), [](const ItemGroup& group) {
            return group.keys && !group.keys->join(QString()).isEmpty();
        });
    Asked asked;
    if (selected) {
        for (const SimulatedItem& item : items)
            asked.append({item, {0}});
    }
    return asked;
}
