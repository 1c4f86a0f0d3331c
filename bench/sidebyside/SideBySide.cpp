/*
 * Compares the CPU time and traffic of a subject with those of one or more floors that run at the
 * same time. It takes a reading of all sides every second, cuts the series into rounds, and turns
 * the difference between the two ends of a round into usage per server-second. Each floor is read
 * later by its own lag, so that both sides are judged on the same stretch of work. Medians over
 * the rounds then damp the odd disturbed one.
 */
#include "SideBySide.h"

#include "AgentTraffic.h"
#include "ProcessCpu.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace SideBySide {
namespace {

// Running totals, not rates: only the difference between two readings means anything. Entries
// follow the order of the sides given to read.
struct Reading {
    // Milliseconds since the series began.
    qint64 at;
    // One entry a side.
    QList<double> cpu;
    QList<quint64> bytes;
};

Reading read(qint64 at, const QList<Side>& sides) {
    Reading reading{at, {}, {}};
    QList<QSet<quint16>> ports;
    for (const Side& side : sides) {
        reading.cpu.append(processCpuSeconds(side.pid));
        ports.append(side.ports);
    }
    reading.bytes = bytesSentFromPorts(ports);
    return reading;
}

// One reading a second, on the second, for as many seconds as asked; fewer when a process ended.
QList<Reading> readEverySecond(const QList<Side>& sides, int seconds) {
    QList<Reading> readings;
    QElapsedTimer clock;
    clock.start();
    // Inclusive, because n seconds need n + 1 readings to bound them.
    for (int second = 0; second <= seconds; ++second) {
        // Waits for a point on the one clock, so that delays do not add up: if the clock shows
        // 1030 ms when second 2 is next, it waits 970 ms.
        wait(int(std::max<qint64>(0, second * 1000 - clock.elapsed())));
        const Reading reading = read(clock.elapsed(), sides);
        // A negative CPU figure for one side ends the series, and this reading is dropped.
        if (std::any_of(reading.cpu.begin(), reading.cpu.end(), [](double cpu) { return cpu < 0; }))
            break;
        readings.append(reading);
    }
    return readings;
}

struct Usage {
    // Per server-second.
    double cpu;
    double bytes;
};

// Divides by the time that really passed between the readings, not the nominal round. With 300
// servers over 10 s there are 3000 server-seconds, so 0.03 s of CPU comes to 10 microseconds each.
Usage usageBetween(const Reading& start, const Reading& end, qsizetype side, int servers) {
    const double serverSeconds = double(servers) * double(end.at - start.at) / 1000.0;
    return {1e6 * (end.cpu[side] - start.cpu[side]) / serverSeconds,
            double(end.bytes[side] - start.bytes[side]) / serverSeconds};
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 9 gives 3.
double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Figure> double medianOf(const QList<Round>& rounds, Figure figure) {
    QList<double> values;
    for (const Round& round : rounds)
        values.append(figure(round));
    return median(values);
}

double ratioOf(const Round& round) {
    // A floor without measurable CPU time gives 0 instead of a division by zero.
    return round.floor > 0 ? round.subject / round.floor : 0;
}

void summarize(Comparison& comparison) {
    const QList<Round>& measured = comparison.rounds;
    comparison.median = {medianOf(measured, [](const Round& r) { return r.subject; }),
                         medianOf(measured, [](const Round& r) { return r.floor; }),
                         medianOf(measured, [](const Round& r) { return r.subjectBytes; }),
                         medianOf(measured, [](const Round& r) { return r.floorBytes; })};
    // The median of each round's ratio, not the ratio of the medians. Rounds of 10/5, 12/4 and
    // 30/10 give 2, 3 and 3, so 3, where the medians 12 and 5 would give 2.4.
    comparison.ratio = medianOf(measured, ratioOf);
    QList<double> ratios;
    for (const Round& round : measured)
        ratios.append(ratioOf(round));
    // Needs at least one round, which compare makes sure of before it calls this.
    comparison.lowestRatio = *std::min_element(ratios.begin(), ratios.end());
    comparison.highestRatio = *std::max_element(ratios.begin(), ratios.end());
}

} // namespace

QList<Comparison> compare(const Side& subject, const QList<Side>& floors, int servers, int rounds,
                          int roundSeconds) {
    // The series must run on until the floor with the longest lag has finished its last round.
    int longestLag = 0;
    for (const Side& floor : floors)
        longestLag = std::max(longestLag, floor.lagSeconds);
    const QList<Reading> readings =
        readEverySecond(QList<Side>{subject} + floors, rounds * roundSeconds + longestLag);
    // Three rounds of 10 s with a longest lag of 2 use readings 0 to 32, so 33 are needed; a
    // series cut short gives no comparison at all.
    if (rounds < 1 || readings.size() <= rounds * roundSeconds + longestLag)
        return {};
    QList<Comparison> comparisons;
    for (qsizetype floor = 0; floor < floors.size(); ++floor) {
        Comparison comparison;
        const int lag = floors[floor].lagSeconds;
        for (int round = 0; round < rounds; ++round) {
            // Neighbouring rounds share a reading: with 10 s rounds, round 1 spans readings 10 to
            // 20, and a floor with a lag of 2 is taken from 12 to 22.
            const qsizetype first = qsizetype(round) * roundSeconds;
            const qsizetype last = first + roundSeconds;
            const Usage mine = usageBetween(readings[first], readings[last], 0, servers);
            // The subject was put first in the list of sides, so floor 0 is side 1.
            const Usage its = usageBetween(readings[first + lag], readings[last + lag], floor + 1, servers);
            comparison.rounds.append({mine.cpu, its.cpu, mine.bytes, its.bytes});
        }
        summarize(comparison);
        comparisons.append(comparison);
    }
    return comparisons;
}

void print(const QString& subjectName, const Comparison& comparison, const QString& goal) {
    const QByteArray name = subjectName.toUtf8();
    std::printf("  %s %.1f us of CPU per server-second, floor %.1f: %s / floor = %.2f (%lld rounds: %.2f to "
                "%.2f) (goal: %s)\n",
                name.constData(), comparison.median.subject, comparison.median.floor, name.constData(),
                comparison.ratio, static_cast<long long>(comparison.rounds.size()), comparison.lowestRatio,
                comparison.highestRatio, goal.toUtf8().constData());
    std::printf("  bytes sent per server-second: to the %s %.0f, to the floor %.0f\n", name.constData(),
                comparison.median.subjectBytes, comparison.median.floorBytes);
    std::fflush(stdout);
}

// Runs an event loop instead of sleeping, so timers, sockets and process signals of this thread
// are still handled, and their handlers may run during the call.
void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void printLogTail(const QString& path) {
    QFile log(path);
    // Prints at most the last 4000 bytes, which may begin in the middle of a line; a log that
    // cannot be opened prints nothing.
    if (log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s\n", log.readAll().right(4000).constData());
}

} // namespace SideBySide
