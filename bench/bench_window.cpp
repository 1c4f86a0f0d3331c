// The program itself beside the floor: orvix-view with its servers all active against simulated agents, one
// of them shown, measured over a minute beside two floors that watch as many agents: one with the requests of
// the protocol client (which fetches everything of every server, as in bench_protocol), one with the
// program's own. The program runs with a profile of its own in a temporary folder, offscreen unless
// QT_QPA_PLATFORM says otherwise, in a private network so that nothing it does leaves the machine.
//
// Measured in steady state: once every agent has had a steady fetch after its first data set, the floors
// have caught up and the warm-up has passed. The figures are medians over rounds in which all processes run
// at once; a machine busy with other work moves them, so the share of the machine's cores in use is printed
// beside them, and two builds are best compared in alternated runs (--program).
#include "sidebyside/AgentSet.h"
#include "sidebyside/FloorProcess.h"
#include "sidebyside/PrivateNetwork.h"
#include "sidebyside/ProtocolClient.h"
#include "sidebyside/SideBySide.h"
#include "simulator/SelfSignedCertificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int floorDelaySeconds = 3;
constexpr int setupMilliseconds = 600000;

struct Options {
    int servers = 100;
    int seconds = 60;
    int round = 10;
    int warmup = 10;
    QString program = QStringLiteral(ORVIX_VIEW_PATH);
};

Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addOptions({{"servers", "Active servers.", "n", "100"},
                       {"seconds", "Seconds measured.", "s", "60"},
                       {"round", "Seconds of each round of measuring.", "s", "10"},
                       {"warmup", "Seconds of steady watching before measuring.", "s", "10"},
                       {"program", "The program measured, to compare another build of it.", "path",
                        QStringLiteral(ORVIX_VIEW_PATH)}});
    parser.addHelpOption();
    parser.process(app);
    Options options;
    options.servers = std::max(1, parser.value("servers").toInt());
    options.seconds = std::max(1, parser.value("seconds").toInt());
    options.round = std::max(1, std::min(options.seconds, parser.value("round").toInt()));
    options.warmup = std::max(0, parser.value("warmup").toInt());
    options.program = parser.value("program");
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

// Requests that each agent has received, counted from the agents' thread.
class RequestCounts {
public:
    explicit RequestCounts(int agents) : m_counts(size_t(agents)) {}
    void count(int index) { ++m_counts[size_t(index)]; }
    // Every agent has had the hello, the details, the first fetch and a steady one.
    bool allWatched() const {
        return std::all_of(m_counts.begin(), m_counts.end(),
                           [](const std::atomic<int>& c) { return c >= 4; });
    }

private:
    std::vector<std::atomic<int>> m_counts;
};

// The machine's CPU time so far, busy and all, in clock ticks, from the first line of /proc/stat.
struct MachineTime {
    qint64 busy = 0;
    qint64 total = 0;
};

MachineTime machineTime() {
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    MachineTime time;
    // User to steal; the guest times are already in the user times.
    for (qsizetype i = 1; i < std::min<qsizetype>(fields.size(), 9); ++i) {
        const qint64 ticks = fields[i].toLongLong();
        time.total += ticks;
        // Idle and waiting for input or output.
        time.busy += i == 4 || i == 5 ? 0 : ticks;
    }
    return time;
}

QSet<quint16> portSet(const AgentSet& agents) {
    return QSet<quint16>(agents.ports().begin(), agents.ports().end());
}

bool fail(const char* what, const QString& log = {}) {
    std::fprintf(stderr, "bench_window: %s\n", what);
    if (!log.isEmpty())
        SideBySide::printLogTail(log);
    return false;
}

bool run(const Options& options, const AgentOptions& agentOptions) {
    const int servers = options.servers;
    // The yardstick of the goal: the floor of the protocol client, which fetches every statistic of every
    // server. Beside it, the floor of the program's own requests, which fetch less for a server not shown.
    FloorProcess clientFloor(true, floorDelaySeconds);
    const AgentSet clientFloorAgents(agentOptions, servers,
                                     [&](int, const QByteArray&) { clientFloor.arrived(); });
    FloorProcess programFloor(true, floorDelaySeconds);
    const AgentSet programFloorAgents(agentOptions, servers,
                                      [&](int, const QByteArray&) { programFloor.arrived(); });
    if (!clientFloor.start(clientFloorAgents.ports()) || !programFloor.start(programFloorAgents.ports()))
        return fail("the floors did not start");
    const AgentSet clientAgents(agentOptions, servers, [&](int index, const QByteArray& request) {
        clientFloor.replay(index, request);
    });
    RequestCounts requests(servers);
    const AgentSet programAgents(agentOptions, servers, [&](int index, const QByteArray& request) {
        programFloor.replay(index, request);
        requests.count(index);
    });
    QTemporaryDir profile;
    if (programAgents.ports().isEmpty() || !writeProfile(profile.path(), programAgents.ports()))
        return fail("no agents or no profile");

    ProtocolClient client(clientAgents.ports(), true, profile.filePath("client.log"));
    if (!client.startAndWaitUntilReady())
        return fail("the protocol client did not get ready:", client.log());
    const QString log = profile.filePath("program.log");
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(log);
    program.setProcessEnvironment(programEnvironment(profile.path()));
    program.start(options.program, {});
    QElapsedTimer setup;
    setup.start();
    while (!requests.allWatched() && setup.elapsed() < setupMilliseconds &&
           program.state() != QProcess::NotRunning)
        SideBySide::wait(200);
    if (!requests.allWatched())
        return fail("the program did not watch every agent:", log);
    // The floors do the heavy start as much later: they must be done with it too.
    if (!clientFloor.waitUntilCaughtUp(setupMilliseconds) ||
        !programFloor.waitUntilCaughtUp(setupMilliseconds))
        return fail("the floors did not catch up");
    SideBySide::wait(options.warmup * 1000);

    // For a profiler to attach to; the floor of the same bytes first.
    std::printf("measuring: program pid %lld, floor pid %lld, floor of the protocol client pid %lld\n",
                program.processId(), programFloor.pid(), clientFloor.pid());
    std::fflush(stdout);
    const MachineTime before = machineTime();
    const QList<SideBySide::Comparison> comparisons =
        SideBySide::compare({program.processId(), portSet(programAgents)},
                            {{clientFloor.pid(), portSet(clientFloorAgents), floorDelaySeconds},
                             {programFloor.pid(), portSet(programFloorAgents), floorDelaySeconds}},
                            servers, options.seconds / options.round, options.round);
    const MachineTime after = machineTime();
    program.terminate();
    program.waitForFinished(30000);
    client.finish();
    const QString clientFloorSummary = clientFloor.finish();
    const QString programFloorSummary = programFloor.finish();
    if (comparisons.isEmpty() || clientFloorSummary.isEmpty() || programFloorSummary.isEmpty())
        return fail("the run failed", log);

    std::printf("The program with %d active servers, one shown\n", servers);
    std::printf("beside the floor of the protocol client's requests at as many servers (%s):\n",
                clientFloorSummary.toUtf8().constData());
    SideBySide::print("program", comparisons[0], "1.0 or less");
    std::printf("beside the floor of the program's own requests (%s):\n",
                programFloorSummary.toUtf8().constData());
    SideBySide::print("program", comparisons[1], "none: what it spends beyond the bytes it receives");
    const double core = servers / 1e4;
    std::printf("the program uses %.2f%% of one core, the floors %.2f%% and %.2f%%\n",
                comparisons[0].median.subject * core, comparisons[0].median.floor * core,
                comparisons[1].median.floor * core);
    if (after.total > before.total)
        std::printf(
            "meanwhile the machine's cores were %.0f%% busy, these processes and the agents included\n",
            100.0 * double(after.busy - before.busy) / double(after.total - before.total));
    return true;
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
    // One identity for every agent: making one is slow.
    const SelfSignedCertificate identity = SelfSignedCertificate::make(QStringLiteral("Agent"));
    AgentOptions agentOptions;
    agentOptions.certificate = identity.certificate;
    agentOptions.key = identity.key;
    return run(options, agentOptions) ? 0 : 1;
}
