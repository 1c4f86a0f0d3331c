/*
 * Runs traces through a simulated routed network and checks which kind of run the front object
 * picks, what reaches its delegate and when a run falls silent. Each test starts a trace and spins
 * the event loop until the recorder sees an end or a probing run stands in activeItem(). The tests
 * that stop a run hold their own shared pointer to it, since the front object drops or replaces
 * its item.
 */
#include "nettools/VNKTrace.h"

#include "QtPrinting.h"
#include "RoutedNetwork.h"
#include "TestSupport.h"
#include "TraceRecorder.h"
#include "nettools/VNKTraceItem.h"
#include "nettools/VNKTraceItem6.h"

#include <gtest/gtest.h>

namespace {

// The front object's runs ask the system's resolver for hop names: inside the test's own network no name
// server can be reached, so nothing leaves the machine.
class VNKTraceTest : public testing::Test {
protected:
    // The skip reason is asked first, so a machine that cannot host the network skips the tests
    // instead of failing them. Both macros return from SetUp, so the delegate is set only once the
    // network stands.
    void SetUp() override {
        if (!network.skipReason().isEmpty())
            GTEST_SKIP() << network.skipReason().toStdString();
        ASSERT_TRUE(network.failure().isEmpty()) << network.failure().toStdString();
        trace.setDelegate(&page);
    }

    // Waits until the host is looked up and the run probes.
    bool waitForRun() {
        // The comma expression spins only after the wait succeeded and then yields true; a timeout
        // short-circuits to false. The cast gives null for an empty item or one of another type,
        // which keeps the wait going.
        return TestSupport::waitUntil([&] { return dynamic_cast<TraceRun*>(trace.activeItem().get()); }) &&
               (TestSupport::spin(100), true);
    }

    // Members are destroyed in reverse order: the trace goes first, while the recorder it reports
    // to and the network still exist.
    RoutedNetwork network;
    TraceRecorder page;
    VNKTrace trace;
};

TEST_F(VNKTraceTest, PicksTheRunByWhatTheHostResolvesTo) {
    struct Case {
        const char* host;
        bool ipv6;
    };
    for (const Case& c : {Case{"10.232.3.2", false}, Case{"fd00:3::2", true}, Case{"localhost", false}}) {
        SCOPED_TRACE(c.host);
        // The fixture serves all three cases, and a report left from the last one could name
        // another run's item and fail the loop below.
        page.reports.clear();
        trace.trace(c.host);
        EXPECT_TRUE(trace.active());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
        EXPECT_FALSE(trace.active());
        EXPECT_EQ(page.reports.back().kind, "complete");
        const NetworkRun* run = trace.activeItem().get();
        EXPECT_EQ(dynamic_cast<const VNKTraceItem6*>(run) != nullptr, c.ipv6);
        EXPECT_EQ(dynamic_cast<const VNKTraceItem*>(run) != nullptr, !c.ipv6);
        // The hop boundaries stay between the run and the front object.
        for (const TraceRecorder::Report& report : page.reports) {
            EXPECT_TRUE(report.kind == "hop" || report.kind == "complete") << report.kind.toStdString();
            EXPECT_EQ(report.item, static_cast<const void*>(run));
        }
    }
}

TEST_F(VNKTraceTest, HostThatDoesNotResolveFailsInTheIPv4Run) {
    trace.trace("no-such-host.invalid");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
    EXPECT_EQ(page.error(), "Unable to connect to host (0)");
    EXPECT_FALSE(trace.active());
}

TEST_F(VNKTraceTest, CancelledRunReportsNothingMore) {
    // A destination behind a router that drops everything: every probe waits.
    trace.trace("10.232.8.1");
    ASSERT_TRUE(waitForRun());
    // Cancelling empties activeItem(), so this copy keeps the run alive to be asked whether it was
    // cancelled.
    const std::shared_ptr<NetworkRun> run = trace.activeItem();
    trace.cancel();
    EXPECT_FALSE(trace.active());
    EXPECT_FALSE(trace.activeItem());
    EXPECT_TRUE(run->isCancelled());
    // Counted after the cancel: hops reported earlier are allowed, later ones are not.
    const size_t reports = page.reports.size();
    TestSupport::spin(500);
    EXPECT_EQ(page.reports.size(), reports);
    EXPECT_FALSE(page.finished());
}

TEST_F(VNKTraceTest, CancelWhileTheHostIsLookedUp) {
    trace.trace("10.232.3.2");
    // No event loop turns between the two calls, so the lookup cannot have delivered its answer
    // yet.
    trace.cancel();
    TestSupport::spin(500);
    EXPECT_TRUE(page.reports.empty());
    EXPECT_FALSE(trace.activeItem());
}

TEST_F(VNKTraceTest, NewTraceStopsTheOneUnderWay) {
    trace.trace("10.232.8.1");
    ASSERT_TRUE(waitForRun());
    // Holding the first run also keeps its address from being reused by the second, which the
    // pointer comparisons below rely on.
    const std::shared_ptr<NetworkRun> first = trace.activeItem();
    trace.trace6("fd00:3::2");
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
    EXPECT_EQ(page.reports.back().item, static_cast<const void*>(trace.activeItem().get()));
    for (const TraceRecorder::Report& report : page.reports)
        EXPECT_NE(report.item, static_cast<const void*>(first.get()));
}

TEST_F(VNKTraceTest, GoingAwayMidRunStopsTheRun) {
    std::shared_ptr<NetworkRun> run;
    {
        VNKTrace shortLived;
        shortLived.setDelegate(&page);
        shortLived.trace("10.232.8.1");
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return dynamic_cast<TraceRun*>(shortLived.activeItem().get()); }));
        // The run outlives the front object through this pointer, so what the destructor did to it
        // can be seen after the scope.
        run = shortLived.activeItem();
    }
    EXPECT_TRUE(run->isCancelled());
    const size_t reports = page.reports.size();
    TestSupport::spin(300);
    EXPECT_EQ(page.reports.size(), reports);
}

} // namespace
