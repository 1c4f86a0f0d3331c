// One client process keeps many servers connected to a simulator in another process and fetches steadily:
// its CPU time per wall second and its resident memory per server, beside the bytes of the samples that
// the rings hold.
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "platform/UserDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Options {
    int servers = 100;
    int seconds = 60;
    int warmup = 5;
};

Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addOptions({{"servers", "Servers to connect.", "n", "100"},
                       {"seconds", "Seconds of steady fetching to measure.", "s", "60"},
                       {"warmup", "Seconds of steady fetching before measuring.", "s", "5"}});
    parser.addHelpOption();
    parser.process(app);
    return {parser.value("servers").toInt(), parser.value("seconds").toInt(), parser.value("warmup").toInt()};
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 residentBytes() {
    long size = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// Runs the event loop, asleep between events, until the condition holds or the time is up.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(100);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void runFor(int milliseconds) {
    runUntil([] { return false; }, milliseconds);
}

struct SampleBytes {
    // Slots that hold a sample.
    qint64 held = 0;
    // Whole rings that hold at least one sample.
    qint64 rings = 0;
};

// Each slot at its collector's value count.
template <typename Owner> void addRings(const Owner& owner, SampleBytes& bytes) {
    const qint64 slotBytes =
        qint64(sizeof(double)) * (2 + owner.sampleValueCount()) + 2 * qint64(sizeof(int32_t));
    for (int mode = 0; mode < StorageModes::kCount; ++mode) {
        qint64 held = 0;
        for (int slot = 0; slot < StorageModes::kRingSlots; ++slot)
            held += owner.sampleAtIndex(slot, mode).sampleID != 0 ? 1 : 0;
        bytes.held += held * slotBytes;
        bytes.rings += held > 0 ? StorageModes::kRingSlots * slotBytes : 0;
    }
}

SampleBytes sampleBytes(ServerCore& server) {
    SampleBytes bytes;
    for (const auto& [type, collector] : server.statCollectors()) {
        addRings(*collector, bytes);
        for (const auto& item : collector->items())
            addRings(*item, bytes);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    defaults.setObject("bench-client", "uuid");
    ServerManagerCore manager(defaults);

    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(ORVIX_SIMULATOR_PATH, {"--port", "0", "--servers", QString::number(options.servers)});
    // One line per agent: "... port N ...".
    QList<quint16> ports;
    const QRegularExpression portPattern(" port (\\d+)");
    while (ports.size() < options.servers && simulator.waitForReadyRead(30000)) {
        while (simulator.canReadLine()) {
            const QRegularExpressionMatch match = portPattern.match(QString::fromUtf8(simulator.readLine()));
            if (match.hasMatch())
                ports.append(quint16(match.captured(1).toUInt()));
        }
    }
    if (ports.size() < options.servers) {
        std::fprintf(stderr, "the simulator started %lld of %d agents\n",
                     static_cast<long long>(ports.size()), options.servers);
        return 1;
    }
    // Memory before any server exists.
    const qint64 baseline = residentBytes();

    std::vector<std::unique_ptr<ServerCore>> servers;
    for (int i = 0; i < options.servers; ++i) {
        QVariantMap settings{{"uuid", QString("bench-%1").arg(i)},
                             {"name", QString("Agent %1").arg(i)},
                             {"address", "127.0.0.1"},
                             {"port", ports[i]},
                             {"lastupdate", 1.0}};
        servers.push_back(std::make_unique<ServerCore>(settings, &manager));
        servers.back()->setup();
    }
    auto connectedCount = [&] {
        return std::count_if(servers.begin(), servers.end(),
                             [](const auto& s) { return s->connectionStatus == 10; });
    };
    // The simulator may still be opening its ports: connect again whatever has dropped.
    const bool allConnected = runUntil(
        [&] {
            for (const auto& s : servers) {
                if (s->connectionStatus == 0) {
                    s->state = ServerCore::Connecting;
                    s->connect();
                }
            }
            return connectedCount() == options.servers;
        },
        60000);
    if (!allConnected) {
        std::fprintf(stderr, "only %ld of %d servers connected\n", long(connectedCount()), options.servers);
        return 1;
    }

    // Every scale filled once, as when each panel of a server has been looked at.
    for (const auto& s : servers) {
        for (const auto& [type, collector] : s->statCollectors()) {
            collector->selected = true;
            collector->needsUpdate = true;
        }
        s->connection()->fetchHistory();
    }
    runUntil(
        [&] {
            return std::all_of(servers.begin(), servers.end(),
                               [](const auto& s) { return s->connection()->queue().empty(); });
        },
        60000);
    for (const auto& s : servers) {
        for (const auto& [type, collector] : s->statCollectors())
            collector->selected = false;
    }
    runFor(options.warmup * 1000);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(options.seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const long stillConnected = long(connectedCount());

    const qint64 perServer = (residentBytes() - baseline) / options.servers;
    SampleBytes samples;
    for (const auto& s : servers) {
        const SampleBytes one = sampleBytes(*s);
        samples.held += one.held;
        samples.rings += one.rings;
    }
    const qint64 heldPerServer = samples.held / options.servers;
    const qint64 ringsPerServer = samples.rings / options.servers;

    const double corePercent = 100.0 * cpu / wallSeconds;
    std::printf("servers connected: %ld of %d, measured over %.1f s\n", stillConnected, options.servers,
                wallSeconds);
    std::printf("client CPU: %.3f s per wall second = %.2f%% of one core (goal: under 2%%)\n",
                cpu / wallSeconds, corePercent);
    std::printf(
        "per server: resident memory %lld bytes, samples held %lld bytes, rings holding them %lld bytes\n",
        static_cast<long long>(perServer), static_cast<long long>(heldPerServer),
        static_cast<long long>(ringsPerServer));
    std::printf("memory / samples held = %.2f (goal: 1.5 or less); memory / rings = %.2f\n",
                heldPerServer > 0 ? double(perServer) / double(heldPerServer) : 0.0,
                ringsPerServer > 0 ? double(perServer) / double(ringsPerServer) : 0.0);

    for (const auto& s : servers)
        s->silentEject();
    simulator.terminate();
    simulator.waitForFinished(5000);
    return stillConnected == options.servers ? 0 : 1;
}
