/*
 * Checks how VNKPing manages its runs: which item is the active one, what it relays to its
 * delegate, and what becomes of a run that ends, is cancelled, is replaced or loses its owner. The
 * tests ping loopback, wait for reports to reach the recorder, and tell runs apart by comparing
 * item pointers.
 */
#include "nettools/VNKPing.h"

#include "NetworkTestSupport.h"
#include "PingRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

class VNKPingTest : public testing::Test {
protected:
    void SetUp() override {
        const QString reason = NetworkTestSupport::cannotPing(AF_INET);
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        // A thousand packets keep a run going until the test stops it; the test that waits for a
        // natural end sets 2 instead.
        ping.setDelegate(&page);
        ping.setPackets(1000);
        ping.setTimeout(std::chrono::milliseconds(100));
    }

    bool waitForResults(size_t count) {
        return TestSupport::waitUntil([&] { return page.results().size() >= count; });
    }

    // Declared before ping, so the delegate is still there when ping is destroyed.
    PingRecorder page;
    VNKPing ping;
};

TEST_F(VNKPingTest, RelaysTheRunAndForgetsItWhenItEnds) {
    ping.setPackets(2);
    ping.ping("127.0.0.1");
    EXPECT_TRUE(ping.active());
    const VNKPingItem* item = ping.activeItem().get();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
    EXPECT_EQ(page.kinds(), QStringList({"began", "result", "result", "complete"}));
    for (const PingRecorder::Report& report : page.reports)
        EXPECT_EQ(report.item, item);
    EXPECT_FALSE(ping.active());
    EXPECT_FALSE(ping.activeItem());
}

TEST_F(VNKPingTest, CancelledRunStillShowsItsStatistics) {
    ping.ping("127.0.0.1");
    ASSERT_TRUE(waitForResults(2));
    ping.cancel();
    EXPECT_FALSE(ping.active());
    // The cancelled item is kept until its closing statistics arrive, though ping no longer counts
    // as active.
    EXPECT_TRUE(ping.activeItem());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
    EXPECT_EQ(page.reports.back().kind, "complete");
    EXPECT_GE(page.reports.back().record["sent"].toInt(), 2);
    EXPECT_FALSE(ping.activeItem());
}

TEST_F(VNKPingTest, NewRunAfterCancelIgnoresTheOldRunsStatistics) {
    ping.ping("127.0.0.1");
    ASSERT_TRUE(waitForResults(1));
    // Holding the first item keeps its address from being reused, so comparing the two pointers is
    // meaningful.
    const std::shared_ptr<VNKPingItem> first = ping.activeItem();
    ping.cancel();
    ping.ping("127.0.0.1");
    const std::shared_ptr<VNKPingItem> second = ping.activeItem();
    ASSERT_NE(first, second);
    // Three reports of the second run leave time for a late "complete" of the first to show up,
    // which the loop below rules out.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return std::count_if(page.reports.begin(), page.reports.end(),
                             [&](const auto& report) { return report.item == second.get(); }) >= 3;
    }));
    EXPECT_TRUE(ping.active());
    for (const PingRecorder::Report& report : page.reports)
        if (report.item == first.get()) {
            EXPECT_NE(report.kind, "complete");
        }
    // The new run is still the one a cancel stops.
    ping.cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
    EXPECT_EQ(page.reports.back().item, second.get());
}

TEST_F(VNKPingTest, NewRunWithoutCancelStopsTheOldOne) {
    ping.ping("127.0.0.1");
    const std::shared_ptr<VNKPingItem> first = ping.activeItem();
    ping.ping("::1");
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(ping.activeItem()->isCancelled());
    ASSERT_TRUE(waitForResults(2));
    for (const QVariantMap& result : page.results())
        EXPECT_EQ(result["address"], "::1");
    ping.cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.finished(); }));
}

TEST_F(VNKPingTest, GoingAwayMidRunStopsTheRun) {
    std::shared_ptr<VNKPingItem> item;
    {
        VNKPing shortLived;
        shortLived.setDelegate(&page);
        shortLived.ping("127.0.0.1");
        // The shared pointer outlives the block, so the item can still be asked whether it was
        // cancelled.
        item = shortLived.activeItem();
        ASSERT_TRUE(waitForResults(1));
    }
    EXPECT_TRUE(item->isCancelled());
    // Counted once the owner is gone; from here on nothing may be added, not even a "complete".
    const size_t reports = page.reports.size();
    TestSupport::spin(300);
    EXPECT_EQ(page.reports.size(), reports);
}

TEST(VNKPingShared, RunsUntilCancelled) {
    // The default count is the largest 32-bit signed integer. The fixture changes a VNKPing of its
    // own and so leaves the shared one's settings alone.
    EXPECT_EQ(VNKPing::sharedPing().packets(), 2147483647);
    EXPECT_EQ(&VNKPing::sharedPing(), &VNKPing::sharedPing());
}

} // namespace
