// The protocol client beside the floor. For each count of servers and each transport, the client under test
// (protocol_client, the real connection code) and the floor (a minimal client) each watch that many simulated
// agents at once; the floor replays the client's requests a few seconds later, so that both receive the same
// bytes. Prints the CPU of each per server-second and their ratio, how the client's cost per server grows
// from 100 to 300 servers, and the memory the client allocates per server beside the bytes of the samples it
// holds.
#include "sidebyside/AgentSet.h"
#include "sidebyside/FloorProcess.h"
#include "sidebyside/ProtocolClient.h"
#include "sidebyside/SideBySide.h"
#include "simulator/SelfSignedCertificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// How far behind the client the floor replays: time enough for a request to reach it through the script.
constexpr int floorDelaySeconds = 3;
constexpr int setupMilliseconds = 600000;

struct Transport {
    const char* key;
    const char* name;
    bool tls;
    bool compress;
};
constexpr Transport transports[] = {
    {"tls", "TLS", true, false},
    {"compressed", "TLS, compressed", true, true},
    {"plain", "plain TCP", false, false},
};

struct Options {
    QList<int> counts;
    QList<const Transport*> transports;
    int seconds = 60;
    int round = 10;
    int warmup = 5;
};

std::optional<Options> parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addOptions({{"servers", "Counts of servers, joined by commas.", "list", "10,100,300"},
                       {"transports", "Transports: tls, compressed, plain, joined by commas.", "list",
                        "tls,compressed,plain"},
                       {"seconds", "Seconds measured for each count and transport.", "s", "60"},
                       {"round", "Seconds of each round of measuring.", "s", "10"},
                       {"warmup", "Seconds of steady fetching before measuring.", "s", "5"}});
    parser.addHelpOption();
    parser.process(app);
    Options options;
    for (const QString& count : parser.value("servers").split(',', Qt::SkipEmptyParts))
        options.counts.append(count.toInt());
    for (const QString& key : parser.value("transports").split(',', Qt::SkipEmptyParts)) {
        const auto known = std::find_if(std::begin(transports), std::end(transports),
                                        [&](const Transport& t) { return key == QLatin1String(t.key); });
        if (known == std::end(transports))
            return std::nullopt;
        options.transports.append(known);
    }
    options.seconds = parser.value("seconds").toInt();
    options.round = std::max(1, std::min(options.seconds, parser.value("round").toInt()));
    options.warmup = parser.value("warmup").toInt();
    const bool countsValid =
        std::all_of(options.counts.begin(), options.counts.end(), [](int c) { return c > 0 && c <= 1000; });
    if (options.counts.isEmpty() || !countsValid || options.transports.isEmpty() || options.seconds < 1)
        return std::nullopt;
    return options;
}

struct Outcome {
    SideBySide::Comparison comparison;
    ProtocolClient::Memory memory;
};

std::optional<Outcome> measure(int servers, const Transport& transport, const Options& options,
                               AgentOptions agentOptions) {
    agentOptions.tls = transport.tls;
    agentOptions.compress = transport.compress;
    FloorProcess floor(transport.tls, floorDelaySeconds);
    const AgentSet floorAgents(agentOptions, servers, [&floor](int, const QByteArray&) { floor.arrived(); });
    if (!floor.start(floorAgents.ports())) {
        std::fprintf(stderr, "the floor did not start\n");
        return std::nullopt;
    }
    const AgentSet clientAgents(agentOptions, servers, [&floor](int index, const QByteArray& request) {
        floor.replay(index, request);
    });
    QTemporaryDir folder;
    ProtocolClient client(clientAgents.ports(), transport.tls, folder.filePath("client.log"));
    if (!client.startAndWaitUntilReady()) {
        std::fprintf(stderr, "the client did not get ready:\n");
        SideBySide::printLogTail(client.log());
        return std::nullopt;
    }
    // Filling every scale is the heaviest work of a run: the floor must be done with it too.
    if (!floor.waitUntilCaughtUp(setupMilliseconds)) {
        std::fprintf(stderr, "the floor did not catch up with the client\n");
        return std::nullopt;
    }
    SideBySide::wait(options.warmup * 1000);

    // For a profiler to attach to.
    std::printf("  measuring: client pid %lld, floor pid %lld\n", client.pid(), floor.pid());
    std::fflush(stdout);
    const QList<quint16>& clientPorts = clientAgents.ports();
    const QList<quint16>& floorPorts = floorAgents.ports();
    const QList<SideBySide::Comparison> comparisons = SideBySide::compare(
        {client.pid(), QSet<quint16>(clientPorts.begin(), clientPorts.end())},
        {{floor.pid(), QSet<quint16>(floorPorts.begin(), floorPorts.end()), floorDelaySeconds}}, servers,
        options.seconds / options.round, options.round);
    const std::optional<ProtocolClient::Memory> memory = client.finish();
    const QString floorSummary = floor.finish();
    if (!memory || memory->connected != servers || floorSummary.isEmpty() || comparisons.isEmpty()) {
        std::fprintf(stderr, "the run failed: %ld servers connected at the end, floor \"%s\"\n",
                     memory ? memory->connected : 0L, floorSummary.toUtf8().constData());
        SideBySide::printLogTail(client.log());
        return std::nullopt;
    }
    std::printf("  %s\n", floorSummary.toUtf8().constData());
    return Outcome{comparisons.first(), *memory};
}

void printMemory(const ProtocolClient::Memory& memory) {
    std::printf("  client memory allocated per server %lld bytes, samples held %lld bytes, rings holding "
                "them %lld bytes: "
                "memory / samples held = %.2f (goal: 1.1 or less)\n",
                static_cast<long long>(memory.perServer), static_cast<long long>(memory.held),
                static_cast<long long>(memory.rings),
                memory.held > 0 ? double(memory.perServer) / double(memory.held) : 0.0);
    std::printf("  pages of code and files read in meanwhile, shared and not per server: %lld KB in all\n",
                static_cast<long long>(memory.files / 1024));
}

// The client's cost per server-second at 300 servers beside that at 100, for each transport measured at both.
// The two are measured minutes apart, while the machine's speed may drift; the floor's cost per server does
// not grow with the count, so the client's ratio to the floor at 300 beside that at 100 tells the same
// without the drift.
void printGrowth(const std::map<std::pair<int, const Transport*>, Outcome>& outcomes,
                 const Options& options) {
    for (const Transport* transport : options.transports) {
        const auto at100 = outcomes.find({100, transport});
        const auto at300 = outcomes.find({300, transport});
        if (at100 == outcomes.end() || at300 == outcomes.end())
            continue;
        const SideBySide::Comparison& before = at100->second.comparison;
        const SideBySide::Comparison& after = at300->second.comparison;
        std::printf("%s: client cost per server-second at 300 servers %.1f us, at 100 %.1f us: %.2f; beside "
                    "the floor %.2f (goal: 1.0 or less)\n",
                    transport->name, after.median.subject, before.median.subject,
                    after.median.subject / before.median.subject, after.ratio / before.ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app);
    if (!options) {
        std::fprintf(stderr, "bench_protocol: see --help for the options\n");
        return 2;
    }
    // One identity for every agent: making one is slow.
    const SelfSignedCertificate identity = SelfSignedCertificate::make(QStringLiteral("Agent"));
    AgentOptions agentOptions;
    agentOptions.certificate = identity.certificate;
    agentOptions.key = identity.key;

    std::map<std::pair<int, const Transport*>, Outcome> outcomes;
    bool failed = false;
    for (int servers : options->counts) {
        for (const Transport* transport : options->transports) {
            std::printf("%d servers, %s:\n", servers, transport->name);
            std::fflush(stdout);
            const std::optional<Outcome> outcome = measure(servers, *transport, *options, agentOptions);
            if (!outcome) {
                failed = true;
                continue;
            }
            const bool goal = servers >= 100 && transport->tls;
            SideBySide::print("client", outcome->comparison, goal ? "1.3 or less" : "none at this count");
            printMemory(outcome->memory);
            outcomes[{servers, transport}] = *outcome;
        }
    }
    printGrowth(outcomes, *options);
    return failed ? 1 : 0;
}
