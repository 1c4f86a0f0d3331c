// The program itself beside the floor: orvix-view with its servers all active against simulated agents, one
// of them shown, measured over a minute beside the floor, which watches as many agents with the program's
// own requests. The program runs with a profile of its own in a temporary folder, offscreen unless
// QT_QPA_PLATFORM says otherwise, in a private network so that nothing it does leaves the machine.
#include "sidebyside/AgentSet.h"
#include "sidebyside/FloorProcess.h"
#include "sidebyside/PrivateNetwork.h"
#include "sidebyside/SideBySide.h"
#include "simulator/SelfSignedCertificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr int floorDelaySeconds = 3;
constexpr int setupMilliseconds = 600000;
// The hello, the details, the first fetch and a steady one: an agent that has had these is being watched.
constexpr int requestsOfAWatchedAgent = 4;

struct Options {
    int servers = 100;
    int seconds = 60;
    int round = 10;
    int warmup = 10;
};

Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addOptions({{"servers", "Active servers.", "n", "100"},
                       {"seconds", "Seconds measured.", "s", "60"},
                       {"round", "Seconds of each round of measuring.", "s", "10"},
                       {"warmup", "Seconds of steady watching before measuring.", "s", "10"}});
    parser.addHelpOption();
    parser.process(app);
    Options options;
    options.servers = std::max(1, parser.value("servers").toInt());
    options.seconds = std::max(1, parser.value("seconds").toInt());
    options.round = std::max(1, std::min(options.seconds, parser.value("round").toInt()));
    options.warmup = std::max(0, parser.value("warmup").toInt());
    return options;
}

// A profile whose servers are all active, the first of them shown.
bool writeProfile(const QString& folder, const QList<quint16>& ports) {
    QJsonArray servers;
    QJsonArray active;
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch()) + ".0";
    for (int i = 0; i < ports.size(); ++i) {
        const QString uuid = QStringLiteral("bench-%1").arg(i);
        servers.append(QJsonObject{{"uuid", uuid},
                                   {"name", QStringLiteral("Agent %1").arg(i + 1)},
                                   {"address", "127.0.0.1"},
                                   {"port", QString::number(ports[i])},
                                   {"lastupdate", now},
                                   {"ssl_bypass", false}});
        active.append(QJsonObject{{"uuid", uuid}, {"selected", i == 0}});
    }
    const QString config = folder + "/config/orvix-view";
    QFile defaults(config + "/defaults.json");
    return QDir().mkpath(config) && defaults.open(QIODevice::WriteOnly) &&
           defaults.write(
               QJsonDocument(QJsonObject{{"servers", servers}, {"selected-servers", active}}).toJson()) > 0;
}

QProcessEnvironment programEnvironment(const QString& profile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", profile + "/config");
    environment.insert("XDG_DATA_HOME", profile + "/data");
    environment.insert("XDG_CACHE_HOME", profile + "/cache");
    if (!environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

} // namespace

int main(int argc, char** argv) {
    const QString network = PrivateNetwork::enter();
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    if (!network.isEmpty()) {
        std::fprintf(stderr, "bench_window: no private network (%s)\n", network.toUtf8().constData());
        return 1;
    }
    const SelfSignedCertificate identity = SelfSignedCertificate::make(QStringLiteral("Agent"));
    AgentOptions agentOptions;
    agentOptions.certificate = identity.certificate;
    agentOptions.key = identity.key;

    const AgentSet floorAgents(agentOptions, options.servers);
    FloorProcess floor(floorAgents.ports(), true, floorDelaySeconds);
    if (floorAgents.ports().isEmpty() || !floor.start()) {
        std::fprintf(stderr, "bench_window: the floor did not start\n");
        return 1;
    }
    const auto requests = std::make_unique<std::atomic<int>[]>(size_t(options.servers));
    const AgentSet programAgents(agentOptions, options.servers, [&](int index, const QByteArray& request) {
        floor.replay(index, request);
        ++requests[size_t(index)];
    });
    QTemporaryDir profile;
    if (programAgents.ports().isEmpty() || !writeProfile(profile.path(), programAgents.ports())) {
        std::fprintf(stderr, "bench_window: no agents or no profile\n");
        return 1;
    }

    const QString log = profile.filePath("program.log");
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(log);
    program.setProcessEnvironment(programEnvironment(profile.path()));
    program.start(ORVIX_VIEW_PATH, {});
    QElapsedTimer setup;
    setup.start();
    const auto watched = [&] {
        for (int i = 0; i < options.servers; ++i) {
            if (requests[size_t(i)] < requestsOfAWatchedAgent)
                return false;
        }
        return true;
    };
    while (!watched() && setup.elapsed() < setupMilliseconds && program.state() != QProcess::NotRunning)
        SideBySide::wait(200);
    if (!watched()) {
        std::fprintf(stderr, "bench_window: the program did not watch every agent:\n");
        SideBySide::printLogTail(log);
        return 1;
    }
    SideBySide::wait(options.warmup * 1000);

    std::printf("measuring: program pid %lld, floor pid %lld\n", program.processId(), floor.pid());
    std::fflush(stdout);
    const QList<quint16>& programPorts = programAgents.ports();
    const QList<quint16>& floorPorts = floorAgents.ports();
    const SideBySide::Comparison comparison = SideBySide::compare(
        {program.processId(), QSet<quint16>(programPorts.begin(), programPorts.end())},
        {floor.pid(), QSet<quint16>(floorPorts.begin(), floorPorts.end())}, options.servers,
        options.seconds / options.round, options.round, floorDelaySeconds);
    program.terminate();
    program.waitForFinished(30000);
    const QString floorSummary = floor.finish();
    if (comparison.rounds.isEmpty() || floorSummary.isEmpty()) {
        std::fprintf(stderr, "bench_window: the run failed; floor \"%s\"\n",
                     floorSummary.toUtf8().constData());
        SideBySide::printLogTail(log);
        return 1;
    }
    std::printf("The program with %d active servers, one shown:\n  %s\n", options.servers,
                floorSummary.toUtf8().constData());
    SideBySide::print("program", comparison, "1.0 or less");
    std::printf("  the program uses %.2f%% of one core, the floor %.2f%%\n",
                comparison.median.subject * options.servers / 1e4,
                comparison.median.floor * options.servers / 1e4);
    return 0;
}
