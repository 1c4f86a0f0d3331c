// The client under test of bench_protocol: one process that keeps a server connected to each agent port it is
// given and fetches steadily, as the program does for its active servers. It says "ready" once every server
// is connected and has filled every scale once; on "report" from its input it answers the memory it allocated
// per server, and the file pages it read in meanwhile, beside the bytes of the samples that the rings hold,
// and ends.
//
//     protocol_client --ports P1,P2,... [--plain]
#include "ProcessStatus.h"
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "platform/UserDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Resident {
    // Memory that the process allocated: heap, stacks.
    qint64 anonymous = 0;
    // Pages of the program's and libraries' files read in: shared, and the same whatever the count of
    // servers.
    qint64 files = 0;
};

Resident resident() {
    return Resident{statusKiB("RssAnon") * 1024, statusKiB("RssFile") * 1024};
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

// One TLS handshake with the agent on a blocking socket, then closed. The TLS library starts once per process
// and keeps what its first handshake fetches (algorithms, the certificate decoders) for every later one.
void handshakeOnce(quint16 port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (fd >= 0 && context && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1)
            SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    SSL_CTX_free(context);
    if (fd >= 0)
        close(fd);
}

using Servers = std::vector<std::unique_ptr<ServerCore>>;

long connectedCount(const Servers& servers) {
    return long(std::count_if(servers.begin(), servers.end(),
                              [](const auto& s) { return s->connectionStatus == 10; }));
}

// Every scale filled once, as when each panel of a server has been looked at.
void fillHistory(const Servers& servers) {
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
        300000);
    for (const auto& s : servers) {
        for (const auto& [type, collector] : s->statCollectors())
            collector->selected = false;
    }
}

void report(const Servers& servers, const Resident& baseline) {
    const qint64 count = qint64(servers.size());
    SampleBytes samples;
    for (const auto& s : servers) {
        const SampleBytes one = sampleBytes(*s);
        samples.held += one.held;
        samples.rings += one.rings;
    }
    const Resident now = resident();
    std::printf("memory %lld files %lld held %lld rings %lld connected %ld\n",
                static_cast<long long>((now.anonymous - baseline.anonymous) / count),
                static_cast<long long>(now.files - baseline.files),
                static_cast<long long>(samples.held / count), static_cast<long long>(samples.rings / count),
                connectedCount(servers));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{"ports", "The agents' ports, joined by commas.", "list"}, {"plain", "Connect without TLS."}});
    parser.process(app);
    QList<quint16> ports;
    for (const QString& port : parser.value("ports").split(',', Qt::SkipEmptyParts))
        ports.append(quint16(port.toUInt()));
    if (ports.isEmpty()) {
        std::fprintf(stderr, "protocol_client: no ports\n");
        return 2;
    }

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    defaults.setObject("bench-client", "uuid");
    ServerManagerCore manager(defaults);
    // What the TLS library keeps once per process, about 3.5 MB whatever the count of servers, stays out of
    // the memory per server.
    if (!parser.isSet("plain"))
        handshakeOnce(ports.front());
    // Memory before any server exists.
    const Resident baseline = resident();

    Servers servers;
    for (int i = 0; i < ports.size(); ++i) {
        const QVariantMap settings{{"uuid", QString("bench-%1").arg(i)},
                                   {"name", QString("Agent %1").arg(i + 1)},
                                   {"address", "127.0.0.1"},
                                   {"port", ports[i]},
                                   {"ssl_bypass", parser.isSet("plain")},
                                   {"lastupdate", 1.0}};
        servers.push_back(std::make_unique<ServerCore>(settings, &manager));
        servers.back()->setup();
    }
    const long wanted = long(servers.size());
    // Whatever fails to connect, or drops while the others connect, connects again.
    const auto allConnected = [&] {
        for (const auto& s : servers) {
            if (s->connectionStatus == 0) {
                s->state = ServerCore::Connecting;
                s->connect();
            }
        }
        return connectedCount(servers) == wanted;
    };
    if (!runUntil(allConnected, 300000)) {
        std::fprintf(stderr, "protocol_client: only %ld of %ld servers connected\n", connectedCount(servers),
                     wanted);
        return 1;
    }
    fillHistory(servers);
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        const ssize_t count = read(STDIN_FILENO, line, sizeof line);
        if (count > 0 && QByteArray(line, count).startsWith("report"))
            report(servers, baseline);
        if (count > 0)
            return;
        for (const auto& s : servers)
            s->silentEject();
        app.quit();
    });
    return app.exec();
}
