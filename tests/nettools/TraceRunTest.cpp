/*
 * Traces real routes through a small routed network in namespaces and checks the reports, the
 * error texts and the console transcript. The fixture gives each test its own network, name server
 * and recorder; its trace helper starts a run and waits until the recorder has seen the end, and
 * expectHop then checks three records at a time. Tests that trace more than once clear the
 * recorder in between, because the wait would otherwise end on the old run's last report.
 */
#include "NetworkTestSupport.h"
#include "QtPrinting.h"
#include "RoutedNetwork.h"
#include "TestDnsServer.h"
#include "TestSupport.h"
#include "TraceRecorder.h"
#include "nettools/VNKTraceItem.h"
#include "nettools/VNKTraceItem6.h"

#include <QRegularExpression>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Names for the routers' near addresses, as a name server of the test's own gives them.
QByteArray labNames(const QByteArray& query) {
    static const QMap<QString, QString> names = {
        {"2.1.232.10.in-addr.arpa", "router1.lab.test"},
        {"2.2.232.10.in-addr.arpa", "router2.lab.test"},
        {reverseLookupDomainForIPv6("fd00:1::2"), "router1.lab.test"},
    };
    const QString name = names.value(TestDnsServer::questionName(query));
    if (name.isEmpty())
        return TestDnsServer::reply(query, {}, 3);
    return TestDnsServer::reply(query, {TestDnsServer::pointerRecord(name)});
}

class TraceRunTest : public testing::Test {
protected:
    // A missing right or namespace skips the test, while a network that could not be set up fails
    // it.
    void SetUp() override {
        if (!network.skipReason().isEmpty())
            GTEST_SKIP() << network.skipReason().toStdString();
        ASSERT_TRUE(network.failure().isEmpty()) << network.failure().toStdString();
        ASSERT_TRUE(names.isListening());
    }

    // Runs a trace to the end; the recorder keeps its reports.
    template <class Item>
    std::shared_ptr<Item> trace(const QString& host,
                                std::chrono::milliseconds probeTimeout = std::chrono::seconds(2)) {
        auto item = std::make_shared<Item>();
        item->setDelegate(&recorder);
        item->setNameServer(names.nameServer());
        item->setProbeTimeout(probeTimeout);
        item->trace(host);
        // ASSERT macros return without a value and cannot stand in a function that returns the
        // item, hence EXPECT.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }));
        return item;
    }

    // Checks the records of a hop answered by one sender at every probe.
    void expectHop(size_t first, int hop, const QString& address, const QString& dns,
                   const QString& marker = {}) {
        const std::vector<QVariantMap> hops = recorder.hops();
        // Guards the indexing below. It leaves this helper but not the calling test, which goes on
        // after the failure.
        ASSERT_GE(hops.size(), first + 3);
        for (size_t probe = 0; probe < 3; ++probe) {
            SCOPED_TRACE(QString("hop %1, probe %2").arg(hop).arg(probe).toStdString());
            const QVariantMap& record = hops[first + probe];
            // Row, address and name belong to the hop's first record. For the other two probes the
            // keys must be missing, which value() shows as an invalid QVariant.
            EXPECT_EQ(record.value("row"), probe == 0 ? QVariant(hop) : QVariant());
            EXPECT_EQ(record.value("address"), probe == 0 ? QVariant(address) : QVariant());
            EXPECT_EQ(record.value("dns"), probe == 0 && !dns.isEmpty() ? QVariant(dns) : QVariant());
            EXPECT_EQ(record.value("additional"), marker.isEmpty() ? QVariant() : QVariant(marker));
            EXPECT_FALSE(record.contains("timeout"));
            bool isNumber = false;
            // Text that is no number also converts to 0, so the flag is needed to tell it from a
            // real zero.
            EXPECT_GE(record.value("time").toString().toDouble(&isNumber), 0);
            EXPECT_TRUE(isNumber);
            // Times are written with three decimals, as in 0.123.
            EXPECT_EQ(record.value("time").toString().section('.', 1).size(), 3);
        }
    }

    // Members are made in this order and destroyed in reverse: the name server opens its sockets
    // after the network exists and ends its thread before the network goes.
    RoutedNetwork network;
    TestDnsServer names{labNames};
    TraceRecorder recorder;
};

TEST_F(TraceRunTest, IPv4HopsThroughTwoRoutersWithEitherKindOfSocket) {
    // The first range lets all groups open ICMP datagram sockets. In the second the lower bound
    // exceeds the upper, so it is empty and the trace has to use a raw socket.
    for (const char* groups : {"0 2147483647", "1 0"}) {
        SCOPED_TRACE(groups);
        recorder.reports.clear();
        ASSERT_TRUE(network.run({QString("sysctl -qw net.ipv4.ping_group_range='%1'").arg(groups)}));
        // Keeping the item alive keeps its address valid for the comparison with each report.
        const auto item = trace<VNKTraceItem>("10.232.3.2");
        ASSERT_EQ(recorder.hops().size(), 9u);
        expectHop(0, 1, "10.232.1.2", "router1.lab.test");
        expectHop(3, 2, "10.232.2.2", "router2.lab.test");
        expectHop(6, 3, "10.232.3.2", "");
        // Each hop between its start and finish reports, the hop counted from 0.
        QStringList kinds;
        for (const TraceRecorder::Report& report : recorder.reports) {
            kinds << report.kind;
            EXPECT_EQ(report.item, item.get());
        }
        EXPECT_EQ(kinds.join(","), "started,hop,hop,hop,finished,started,hop,hop,hop,finished,"
                                   "started,hop,hop,hop,finished,complete");
        // Five reports make up the first hop, at 0 to 4, so report 5 starts the second hop, whose
        // sequence is 1.
        EXPECT_EQ(recorder.reports[5].record["sequence"], 1);
    }
}

TEST_F(TraceRunTest, IPv6HopsThroughTwoRouters) {
    trace<VNKTraceItem6>("fd00:3::2");
    ASSERT_EQ(recorder.hops().size(), 9u);
    expectHop(0, 1, "fd00:1::2", "router1.lab.test");
    expectHop(3, 2, "fd00:2::2", "");
    expectHop(6, 3, "fd00:3::2", "");
    EXPECT_EQ(recorder.reports.back().kind, "complete");
}

TEST_F(TraceRunTest, LoopbackAnswersAtTheFirstHop) {
    trace<VNKTraceItem>("127.0.0.1");
    // Three records are one hop: the destination answers the first one, so no second hop follows.
    ASSERT_EQ(recorder.hops().size(), 3u);
    expectHop(0, 1, "127.0.0.1", "");
    recorder.reports.clear();
    trace<VNKTraceItem6>("::1");
    ASSERT_EQ(recorder.hops().size(), 3u);
    expectHop(0, 1, "::1", "");
    EXPECT_EQ(recorder.reports.back().kind, "complete");
}

TEST_F(TraceRunTest, UnreachableAnswersEndTheTrace) {
    trace<VNKTraceItem>("10.232.9.1");
    ASSERT_EQ(recorder.hops().size(), 3u);
    // The first router refuses all three probes, so the trace ends after one hop. For IPv4 the
    // marker is "!H", for the IPv6 address below it is "!N".
    expectHop(0, 1, "10.232.1.2", "router1.lab.test", "!H");
    EXPECT_EQ(recorder.reports.back().kind, "complete");
    recorder.reports.clear();
    trace<VNKTraceItem6>("fd00:9::1");
    ASSERT_EQ(recorder.hops().size(), 3u);
    expectHop(0, 1, "fd00:1::2", "router1.lab.test", "!N");
}

TEST_F(TraceRunTest, SilentHopsTimeOutUpToTheSystemsHopLimit) {
    // The trace takes its hop limit from this setting: two hops of three probes give the six
    // records expected below. The short probe time-out keeps the silent probes from adding up.
    ASSERT_TRUE(network.run({"sysctl -qw net.ipv4.ip_default_ttl=2"}));
    trace<VNKTraceItem>("10.232.8.1", std::chrono::milliseconds(50));
    const std::vector<QVariantMap> hops = recorder.hops();
    ASSERT_EQ(hops.size(), 6u);
    for (size_t i = 0; i < hops.size(); ++i) {
        QVariantMap expected{{"timeout", 1}};
        // The first probe of each hop carries the number: index 3 gives 3 / 3 + 1 = 2.
        if (i % 3 == 0)
            expected.insert("row", int(i / 3) + 1);
        EXPECT_EQ(hops[i], expected);
    }
    EXPECT_EQ(recorder.reports.back().kind, "complete");
}

TEST_F(TraceRunTest, CancellingEndsAWaitAtOnce) {
    // The fixture's trace helper would wait for the end, so the run is started by hand here.
    auto item = std::make_shared<VNKTraceItem6>();
    item->setDelegate(&recorder);
    item->setProbeTimeout(std::chrono::seconds(60));
    item->trace("fd00:8::1");
    // Gives the run time to get into its wait before the cancel.
    TestSupport::spin(100);
    item->cancel();
    // Well inside the minute a probe would wait: the cancel ends the wait at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }, 30000));
    // A cancelled trace ends with "complete", not with a failure.
    EXPECT_EQ(recorder.reports.back().kind, "complete");
}

TEST_F(TraceRunTest, FailuresBeforeTheFirstHop) {
    // The top-level domain "invalid" is reserved, so the name cannot resolve.
    trace<VNKTraceItem>("no-such-host.invalid");
    EXPECT_EQ(recorder.error(), "Unable to connect to host (0)");
    // The failure is the sole report: no hop was started before it.
    EXPECT_EQ(recorder.reports.size(), 1u);
    recorder.reports.clear();
    trace<VNKTraceItem6>("no-such-host.invalid");
    EXPECT_EQ(recorder.error(), "Error (1)");
    recorder.reports.clear();
    // An IPv4 address is no destination for the IPv6 trace and fails with the same text as an
    // unknown name.
    trace<VNKTraceItem6>("10.232.3.2");
    EXPECT_EQ(recorder.error(), "Error (1)");
    recorder.reports.clear();
    // Neither a datagram ICMP socket (ping_group_range is empty here) nor a raw one.
    NetworkTestSupport::WithoutRawSockets withoutRaw;
    // withoutRaw lives to the end of the test, so the IPv6 trace below runs under it too.
    ASSERT_TRUE(withoutRaw.dropped());
    trace<VNKTraceItem>("10.232.3.2");
    EXPECT_EQ(recorder.error(), "Unable to connect to host (3)");
    // The IPv6 trace needs no special rights.
    recorder.reports.clear();
    trace<VNKTraceItem6>("fd00:3::2");
    EXPECT_EQ(recorder.reports.back().kind, "complete");
}

// The transcript a trace writes to the console while asked to.
TEST_F(TraceRunTest, ConsoleTranscript) {
    struct Case {
        bool ipv6;
        const char* host;
        const char* header;
        QStringList lines;
    };
    const Case cases[] = {
        {false,
         "10.232.3.2",
         "traceroute to 10.232.3.2 (10.232.3.2) 64 hops max, 72 byte packets\n",
         {" 1  router1.lab.test (10.232.1.2)  T ms  T ms  T ms",
          " 2  router2.lab.test (10.232.2.2)  T ms  T ms  T ms",
          " 3  10.232.3.2 (10.232.3.2)  T ms  T ms  T ms", ""}},
        {true,
         "fd00:3::2",
         "traceroute6 to fd00:3::2 (fd00:3::2) from fd00:1::1, 64 hops max, 12 byte packets\n",
         {" 1  router1.lab.test (fd00:1::2)  T ms  T ms  T ms", " 2  fd00:2::2 (fd00:2::2)  T ms  T ms  T ms",
          " 3  fd00:3::2 (fd00:3::2)  T ms  T ms  T ms", "finished", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        char* errorText = nullptr;
        size_t errorSize = 0;
        char* outputText = nullptr;
        size_t outputSize = 0;
        // Memory streams stand in for the console. Their text and size can be relied on after a
        // flush or close, and the buffers must be freed by the caller.
        FILE* error = open_memstream(&errorText, &errorSize);
        FILE* output = open_memstream(&outputText, &outputSize);
        recorder.reports.clear();
        std::shared_ptr<TraceRun> item;
        if (c.ipv6)
            item = std::make_shared<VNKTraceItem6>();
        else
            item = std::make_shared<VNKTraceItem>();
        item->setLogToConsole(true);
        item->setConsoleStreams(error, output);
        item->setNameServer(names.nameServer());
        // The delegate setters belong to the concrete classes and take different interfaces, so
        // the common pointer is cast back to the class made above.
        if (c.ipv6)
            std::static_pointer_cast<VNKTraceItem6>(item)->setDelegate(&recorder);
        else
            std::static_pointer_cast<VNKTraceItem>(item)->setDelegate(&recorder);
        item->trace(c.host);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }));
        // The item was given both streams, so this reference to it is dropped before they are
        // closed.
        item.reset();
        std::fclose(error);
        std::fclose(output);
        // The header goes to the error stream and the hop lines to the output stream.
        EXPECT_EQ(QString::fromUtf8(errorText), c.header);
        QString transcript = QString::fromUtf8(outputText);
        // Measured times differ from run to run, so "0.123 ms" becomes "T ms" before comparing.
        transcript.replace(QRegularExpression("\\d+\\.\\d{3} ms"), "T ms");
        // The text ends with a newline, so the split leaves an empty last element, the "" in the
        // expected lines.
        EXPECT_EQ(transcript.split('\n'), c.lines);
        std::free(errorText);
        std::free(outputText);
    }
}

} // namespace
