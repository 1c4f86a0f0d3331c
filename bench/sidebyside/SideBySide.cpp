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

struct Reading {
    qint64 at;
    double subjectCpu;
    double floorCpu;
    quint64 subjectBytes;
    quint64 floorBytes;
};

Reading read(qint64 at, const Side& subject, const Side& floor) {
    const QList<quint64> sent = bytesSentFromPorts({subject.ports, floor.ports});
    return {at, processCpuSeconds(subject.pid), processCpuSeconds(floor.pid), sent[0], sent[1]};
}

// One reading a second, on the second, for as many seconds as asked; fewer when a process ended.
QList<Reading> readEverySecond(const Side& subject, const Side& floor, int seconds) {
    QList<Reading> readings;
    QElapsedTimer clock;
    clock.start();
    for (int second = 0; second <= seconds; ++second) {
        wait(int(std::max<qint64>(0, second * 1000 - clock.elapsed())));
        const Reading reading = read(clock.elapsed(), subject, floor);
        if (reading.subjectCpu < 0 || reading.floorCpu < 0)
            break;
        readings.append(reading);
    }
    return readings;
}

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
    return round.floor > 0 ? round.subject / round.floor : 0;
}

} // namespace

Comparison compare(const Side& subject, const Side& floor, int servers, int rounds, int roundSeconds,
                   int floorLagSeconds) {
    const QList<Reading> readings = readEverySecond(subject, floor, rounds * roundSeconds + floorLagSeconds);
    Comparison comparison;
    for (int round = 0; round < rounds; ++round) {
        // The floor's round begins as late as the floor does what the subject did.
        const qsizetype first = qsizetype(round) * roundSeconds;
        const qsizetype last = first + roundSeconds;
        if (last + floorLagSeconds >= readings.size())
            return {};
        const Reading& subjectStart = readings[first];
        const Reading& subjectEnd = readings[last];
        const Reading& floorStart = readings[first + floorLagSeconds];
        const Reading& floorEnd = readings[last + floorLagSeconds];
        const double subjectServerSeconds =
            double(servers) * double(subjectEnd.at - subjectStart.at) / 1000.0;
        const double floorServerSeconds = double(servers) * double(floorEnd.at - floorStart.at) / 1000.0;
        comparison.rounds.append(
            {1e6 * (subjectEnd.subjectCpu - subjectStart.subjectCpu) / subjectServerSeconds,
             1e6 * (floorEnd.floorCpu - floorStart.floorCpu) / floorServerSeconds,
             double(subjectEnd.subjectBytes - subjectStart.subjectBytes) / subjectServerSeconds,
             double(floorEnd.floorBytes - floorStart.floorBytes) / floorServerSeconds});
    }
    const QList<Round>& measured = comparison.rounds;
    comparison.median = {medianOf(measured, [](const Round& r) { return r.subject; }),
                         medianOf(measured, [](const Round& r) { return r.floor; }),
                         medianOf(measured, [](const Round& r) { return r.subjectBytes; }),
                         medianOf(measured, [](const Round& r) { return r.floorBytes; })};
    comparison.ratio = medianOf(measured, ratioOf);
    QList<double> ratios;
    for (const Round& round : measured)
        ratios.append(ratioOf(round));
    comparison.lowestRatio = *std::min_element(ratios.begin(), ratios.end());
    comparison.highestRatio = *std::max_element(ratios.begin(), ratios.end());
    return comparison;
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

void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void printLogTail(const QString& path) {
    QFile log(path);
    if (log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s\n", log.readAll().right(4000).constData());
}

} // namespace SideBySide
