/*
 * Runs real pings through VNKPingItem and compares the recorded reports with what each situation
 * must give: answered, unanswered, failed, cancelled, or mixed with the replies of another run.
 * Tests that change kernel settings, routes or links first enter a TestNamespace, and are skipped
 * where that or an ICMP socket cannot be had. The lookup test needs no network, because it puts a
 * resolver with fixed answers in place. Waiting goes through TestSupport::waitUntil until the
 * recorder has seen an ending report.
 */
#include "NetworkTestSupport.h"
#include "PingRecorder.h"
#include "TestNamespace.h"
#include "TestSupport.h"
#include "nettools/VNKPingItem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

using NetworkTestSupport::runPing;

// Checks a run of `count` requests that were all answered by `address`.
void expectAnsweredRun(const PingRecorder& recorder, int count, const QString& address, bool withTtl) {
    // One "began", one result per request and one "complete". The assertion leaves this helper
    // when the number is wrong, though the calling test goes on.
    ASSERT_EQ(recorder.reports.size(), size_t(count + 2)) << recorder.kinds().join(",").toStdString();
    EXPECT_EQ(recorder.reports.front().kind, "began");
    const std::vector<QVariantMap> results = recorder.results();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap& result = results.at(i);
        // Reported sequence numbers start at 1.
        EXPECT_EQ(result["sequence"].toInt(), i + 1);
        EXPECT_EQ(result["bytes"].toInt(), 64);
        EXPECT_EQ(result["address"].toString(), address);
        EXPECT_EQ(result.contains("ttl"), withTtl);
        if (withTtl) {
            EXPECT_EQ(result["ttl"].toInt(), 64);
        }
        EXPECT_GT(result["time"].toDouble(), 0);
        EXPECT_LT(result["time"].toDouble(), 1);
        EXPECT_FALSE(result.contains("timeout"));
    }
    const QVariantMap& statistics = recorder.reports.back().record;
    ASSERT_EQ(recorder.reports.back().kind, "complete");
    EXPECT_EQ(statistics["sent"].toInt(), count);
    EXPECT_EQ(statistics["received"].toInt(), count);
    double total = 0;
    for (const QVariantMap& result : results)
        total += result["time"].toDouble();
    // The times are added in the order they were reported, so rounding cannot pull the two sums
    // apart noticeably.
    EXPECT_DOUBLE_EQ(statistics["totalTime"].toDouble(), total);
    EXPECT_GT(statistics["minimumTime"].toDouble(), 0);
    EXPECT_LE(statistics["minimumTime"].toDouble(), statistics["maximumTime"].toDouble());
}

TEST(PingRun, LoopbackAnswersEveryRequest) {
    struct Case {
        int family;
        const char* host;
        bool withTtl;
    };
    for (const Case& c : {Case{AF_INET, "127.0.0.1", true}, Case{AF_INET6, "::1", false}}) {
        SCOPED_TRACE(c.host);
        // A skip leaves the whole test, not just this pass. IPv4 comes first, so it has been
        // checked by the time a lack of IPv6 ends the test.
        const QString reason = NetworkTestSupport::cannotPing(c.family);
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        PingRecorder recorder;
        runPing(recorder, c.host, 3, 300);
        expectAnsweredRun(recorder, 3, c.host, c.withTtl);
    }
}

// Datagram sockets where ping_group_range grants them, raw sockets where it does not.
TEST(PingRun, DatagramAndRawSocketsGiveTheSameResults) {
    // The first range covers every group the kernel accepts here. The second has its lower end
    // above its upper one and so covers none, which leaves only raw sockets.
    for (const char* groups : {"0 2147483647", "1 0"}) {
        SCOPED_TRACE(groups);
        // Each pass gets a namespace of its own, so the setting of one cannot reach the next.
        TestNamespace network;
        if (!network.skipReason().isEmpty())
            GTEST_SKIP() << network.skipReason().toStdString();
        ASSERT_TRUE(network.run({QString("sysctl -qw net.ipv4.ping_group_range='%1'").arg(groups)}))
            << network.failure().toStdString();
        PingRecorder ipv4;
        // The raw IPv4 socket delivers the IP header along with the message, yet bytes and ttl
        // must come out as they do for the datagram socket.
        runPing(ipv4, "127.0.0.1", 2, 300);
        expectAnsweredRun(ipv4, 2, "127.0.0.1", true);
        PingRecorder ipv6;
        runPing(ipv6, "::1", 2, 300);
        expectAnsweredRun(ipv6, 2, "::1", false);
    }
}

// The kernel is told to ignore echo requests, so sending works and the silence is certain even on
// loopback.
TEST(PingRun, EveryUnansweredRequestTimesOut) {
    TestNamespace network;
    if (!network.skipReason().isEmpty())
        GTEST_SKIP() << network.skipReason().toStdString();
    ASSERT_TRUE(network.run(
        {"sysctl -qw net.ipv4.icmp_echo_ignore_all=1", "sysctl -qw net.ipv6.icmp.echo_ignore_all=1"}))
        << network.failure().toStdString();
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        PingRecorder recorder;
        runPing(recorder, host, 3, 100);
        ASSERT_EQ(recorder.kinds(), QStringList({"began", "result", "result", "result", "complete"}));
        const std::vector<QVariantMap> results = recorder.results();
        // Whole maps are compared: a timed-out result has no address, time or size, not even an
        // empty one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(results[i], QVariantMap({{"timeout", true}, {"sequence", i + 1}}));
        const QVariantMap statistics = recorder.reports.back().record;
        // With nothing received the minimum must be a plain zero, not some large starting value
        // left over from the search for it.
        EXPECT_EQ(statistics, QVariantMap({{"minimumTime", 0.0},
                                           {"maximumTime", 0.0},
                                           {"totalTime", 0.0},
                                           {"sent", 3},
                                           {"received", 0}}));
    }
}

// The blocks share one namespace but each has its own recorder. Failures before the first request
// give "failed" alone; a failure in sending comes after "began". No "complete" follows a failure.
TEST(PingRun, FailuresAreReportedInWords) {
    TestNamespace network;
    if (!network.skipReason().isEmpty())
        GTEST_SKIP() << network.skipReason().toStdString();
    {
        // No resolver can be reached from the namespace.
        PingRecorder recorder;
        // The .invalid domain is reserved and never exists, so no resolver could turn this into an
        // address.
        runPing(recorder, "no-such-host.invalid", 1, 100);
        EXPECT_EQ(recorder.kinds(), QStringList{"failed"});
        EXPECT_EQ(recorder.reports.back().record["error"], "Unable to look up address");
    }
    {
        PingRecorder recorder;
        runPing(recorder, "", 1, 100);
        EXPECT_EQ(recorder.reports.back().record["error"], "Unable to look up address");
    }
    {
        // Neither a datagram socket (ping_group_range is empty here) nor a raw one.
        NetworkTestSupport::WithoutRawSockets withoutRaw;
        // If the right were still held, a raw socket would open and the ping would succeed. The
        // right comes back at the end of this block, in time for the next one, which needs a
        // socket.
        ASSERT_TRUE(withoutRaw.dropped());
        PingRecorder recorder;
        runPing(recorder, "127.0.0.1", 1, 100);
        EXPECT_EQ(recorder.kinds(), QStringList{"failed"});
        EXPECT_EQ(recorder.reports.back().record["error"], "Unable to create socket");
    }
    {
        // A route that refuses every packet: the first request cannot leave.
        ASSERT_TRUE(network.run({"ip route add prohibit 192.0.2.0/24"})) << network.failure().toStdString();
        PingRecorder recorder;
        // Three requests are asked for, but the refused first one ends the run, so there is one
        // "failed" and not three.
        runPing(recorder, "192.0.2.1", 3, 100);
        EXPECT_EQ(recorder.kinds(), QStringList({"began", "failed"}));
        EXPECT_EQ(recorder.reports.back().record["error"], "Unable to ping host");
    }
}

// A raw socket sees the replies to every ping of the machine; those to another run with the same identifier
// and sequence must not count as answers from a host that stays silent.
InetAddress numeric(const char* text) {
    // An empty lookup result gives a default-constructed address here, where indexing the list
    // would be out of bounds.
    return InetAddress::lookUp(text).value(0);
}

// A resolver whose answers are fixed for each family asked for.
VNKPingItem::Resolver resolver(const QList<InetAddress>& any, const QList<InetAddress>& ipv4,
                               const QList<InetAddress>& ipv6) {
    // The lists are captured by copy: the callers pass temporaries that are gone by the time the
    // resolver is called.
    return [=](const QString&, int family) {
        return family == AF_INET ? ipv4 : family == AF_INET6 ? ipv6 : any;
    };
}

// The lookup asks twice, first for any family and then for the one it settled on, which is IPv4 as
// soon as the first answer has an IPv4 address in it. The address used is taken from the second
// answer.
TEST(PingRun, TheLookupPrefersIPv4AndNamesEachFailure) {
    const InetAddress v4 = numeric("192.0.2.1");
    const InetAddress v4b = numeric("192.0.2.2");
    const InetAddress v6 = numeric("2001:db8::1");
    struct Case {
        const char* name;
        VNKPingItem::Resolver resolve;
        QString address;
        QString error;
    };
    const Case cases[] = {
        {"IPv6 answered first", resolver({v6, v4}, {v4b, v4}, {v6}), "192.0.2.2", {}},
        {"IPv4 only", resolver({v4}, {v4}, {}), "192.0.2.1", {}},
        {"IPv6 only", resolver({v6}, {}, {v6}), "2001:db8::1", {}},
        {"unresolved", resolver({}, {v4}, {v6}), {}, "Unable to look up address"},
        {"IPv4 gone on the second lookup", resolver({v4, v6}, {}, {v6}), {}, "Unable to look up address"},
        {"IPv6 gone on the second lookup", resolver({v6}, {v4}, {}), {}, "Invalid address"},
        {"IPv6 lookup of another family", resolver({v6}, {}, {v4}), {}, "Invalid address (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VNKPingItem::Lookup lookup = VNKPingItem::lookUpHost("host", c.resolve);
        // On failure the address must be empty as well, and on success the error.
        EXPECT_EQ(lookup.address.text(), c.address);
        EXPECT_EQ(lookup.error, c.error);
    }

    // The run reports the lookup's own words.
    PingRecorder recorder;
    auto run = std::make_shared<VNKPingItem>();
    run->setDelegate(&recorder);
    // The first lookup finds IPv6 and the second finds nothing, so the run must fail with the
    // wording of the IPv6 case.
    run->setResolver(resolver({v6}, {}, {}));
    run->ping("host");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }));
    EXPECT_EQ(recorder.kinds(), QStringList{"failed"});
    EXPECT_EQ(recorder.reports.back().record["error"], "Invalid address");
}

// Two runs use the same identifier at the same time, one to loopback, which answers, and one to a
// neighbour that never does. If replies were matched by identifier and sequence alone, the silent
// run would count the other's.
TEST(PingRun, RepliesToAnotherRunAreNotTaken) {
    TestNamespace network;
    if (!network.skipReason().isEmpty())
        GTEST_SKIP() << network.skipReason().toStdString();
    const int quiet = network.addHost();
    // The veth pair links this namespace to the quiet host. Its far end is created directly inside
    // that host's namespace, so it has to exist before runOn can give it an address.
    ASSERT_TRUE(network.run({QString("ip link add quiet0 type veth peer name quiet1 netns %1")
                                 .arg(network.hostProcess(quiet)),
                             "ip addr add 192.0.2.1/24 dev quiet0", "ip link set quiet0 up"}) &&
                network.runOn(quiet, {"ip addr add 192.0.2.2/24 dev quiet1", "ip link set quiet1 up",
                                      "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"}))
        << network.failure().toStdString();
    PingRecorder answered;
    PingRecorder silent;
    auto answeredRun = std::make_shared<VNKPingItem>();
    auto silentRun = std::make_shared<VNKPingItem>();
    for (auto [run, recorder] : {std::pair{answeredRun, &answered}, std::pair{silentRun, &silent}}) {
        run->setDelegate(recorder);
        run->setPacketsTotal(3);
        run->setTimeout(std::chrono::milliseconds(400));
        // The shared identifier is the point of the test; with different ones the replies would be
        // told apart anyway.
        run->setIdentifier(0x4242);
    }
    // The answered run's replies arrive while the silent run waits for the same sequence number.
    silentRun->ping("192.0.2.2");
    // The first report shows that the silent run is under way. The further 50 ms put the other run
    // a little behind it but well inside the 400 ms interval, so equal sequence numbers are
    // awaited at the same time.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !silent.reports.empty(); }));
    TestSupport::spin(50);
    answeredRun->ping("127.0.0.1");
    TestSupport::waitUntil([&] { return answered.finished() && silent.finished(); });
    EXPECT_EQ(answered.reports.back().record["received"].toInt(), 3);
    EXPECT_EQ(silent.reports.back().record["received"].toInt(), 0);
    for (const QVariantMap& result : silent.results())
        EXPECT_TRUE(result["timeout"].toBool());
}

TEST(PingRun, CancellingStopsTheRunAndStillGivesItsStatistics) {
    const QString reason = NetworkTestSupport::cannotPing(AF_INET);
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    {
        // Cancelled before anything was sent (as while the host is looked up): nothing began.
        PingRecorder recorder;
        auto run = std::make_shared<VNKPingItem>();
        run->setDelegate(&recorder);
        // The cancel comes before ping() and must be remembered: starting the run may not clear
        // it.
        run->cancel();
        run->ping("127.0.0.1");
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }));
        EXPECT_EQ(recorder.kinds(), QStringList{"failed"});
        EXPECT_EQ(recorder.reports.back().record["error"], "Unable to connect to host");
    }
    {
        // A long interval: the cancel must end the wait at once, well before the next request.
        PingRecorder recorder;
        auto run = std::make_shared<VNKPingItem>();
        run->setDelegate(&recorder);
        run->setPacketsTotal(1000);
        // The timeout is also the interval between requests, so without the cancel this run would
        // last over 16 hours.
        run->setTimeout(std::chrono::seconds(60));
        run->ping("127.0.0.1");
        // Once the first result is in, the run has nothing to do but wait for its next turn, which
        // is the state the cancel has to break.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.results().size() == 1; }));
        run->cancel();
        // Well inside the minute until the next request: the cancel ends the wait at once.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.finished(); }, 30000));
        EXPECT_EQ(recorder.kinds(), QStringList({"began", "result", "complete"}));
        // The statistics count the requests really sent, not the 1000 asked for.
        EXPECT_EQ(recorder.reports.back().record["sent"].toInt(), 1);
        EXPECT_EQ(recorder.reports.back().record["received"].toInt(), 1);
    }
}

} // namespace
