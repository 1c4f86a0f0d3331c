// The timers of the connection's schedule: order, restarts and destruction from callbacks, repetition, and
// a callback that runs an event loop of its own.
#include "connection/ScheduledTimer.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TestSupport::patienceMs;
using TestSupport::spin;
using TestSupport::waitUntil;

TEST(ScheduledTimer, FiresInTheOrderOfDueTimesAndOfStartingForEqualOnes) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> intervals;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"ascending", {0ms, 5ms, 10ms}, {0, 1, 2}},
        {"descending", {30ms, 20ms, 10ms, 0ms}, {3, 2, 1, 0}},
        {"equal due times keep the order of starting", {20ms, 20ms, 20ms}, {0, 1, 2}},
        {"mixed", {15ms, 0ms, 15ms, 5ms}, {1, 3, 0, 2}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<int> fired;
        std::vector<std::unique_ptr<ScheduledTimer>> timers;
        // Started back to back and checked only once all are due, so that a late loop changes nothing.
        const auto start = ScheduledTimer::Clock::now();
        for (size_t i = 0; i < test.intervals.size(); ++i) {
            timers.push_back(std::make_unique<ScheduledTimer>([&fired, i] { fired.push_back(int(i)); }));
            timers.back()->startAt(start + test.intervals[i]);
        }
        ASSERT_TRUE(waitUntil([&] { return fired.size() == test.intervals.size(); }));
        EXPECT_EQ(fired, test.order);
        for (const auto& timer : timers)
            EXPECT_FALSE(timer->isActive());
    }
}

// Hundreds waiting at once, with shared due times, stops and restarts among them: the order must still be
// that of due times, then of the last start.
TEST(ScheduledTimer, ManyWaitingFireInOrderThroughStopsAndRestarts) {
    constexpr int count = 300;
    std::vector<int> fired;
    std::vector<std::unique_ptr<ScheduledTimer>> timers;
    // (due offset, order of the last start, index) of each timer left running.
    std::map<int, std::tuple<int, int, int>> running;
    std::mt19937 random(7);
    const auto start = ScheduledTimer::Clock::now();
    int starts = 0;
    const auto startTimer = [&](int i) {
        const int offset = int(random() % 40);
        timers[size_t(i)]->startAt(start + std::chrono::milliseconds(offset));
        running[i] = {offset, starts++, i};
    };
    for (int i = 0; i < count; ++i) {
        timers.push_back(std::make_unique<ScheduledTimer>([&fired, i] { fired.push_back(i); }));
        startTimer(i);
    }
    for (int i = 0; i < count; i += 3) {
        timers[size_t(i)]->stop();
        running.erase(i);
    }
    for (int i = 1; i < count; i += 5)
        startTimer(i);
    std::vector<std::tuple<int, int, int>> expected;
    for (const auto& [index, entry] : running)
        expected.push_back(entry);
    std::sort(expected.begin(), expected.end());
    std::vector<int> order;
    for (const auto& entry : expected)
        order.push_back(std::get<2>(entry));

    ASSERT_TRUE(waitUntil([&] { return fired.size() == order.size(); }));
    spin(50);
    EXPECT_EQ(fired, order);
}

TEST(ScheduledTimer, CallbacksMayStopRestartOrDestroyTimersOfTheSameBatch) {
    std::vector<const char*> fired;
    auto second = std::make_unique<ScheduledTimer>([&] { fired.push_back("second"); });
    ScheduledTimer third([&] { fired.push_back("third"); });
    ScheduledTimer restarted([&] { fired.push_back("restarted"); });
    auto self = std::make_unique<ScheduledTimer>();
    self->setCallback([&] {
        fired.push_back("self");
        self.reset();
    });
    ScheduledTimer first([&] {
        fired.push_back("first");
        second.reset();
        third.stop();
        restarted.start(1ms);
    });
    const auto due = ScheduledTimer::Clock::now();
    first.startAt(due);
    second->startAt(due);
    third.startAt(due);
    restarted.startAt(due);
    self->startAt(due);
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 3; }));
    spin(50);
    EXPECT_EQ(fired, (std::vector<const char*>{"first", "self", "restarted"}));
    EXPECT_FALSE(self);
}

// The scheduler stays armed for a timer that was stopped or restarted later: the timers due after it must
// still fire, each at or after its own due time.
TEST(ScheduledTimer, ArmingLeftByStoppedOrMovedTimersNeitherLosesNorHastensLaterOnes) {
    std::vector<std::pair<int, ScheduledTimer::Clock::time_point>> fired;
    std::vector<std::unique_ptr<ScheduledTimer>> timers;
    for (int i = 0; i < 4; ++i)
        timers.push_back(std::make_unique<ScheduledTimer>(
            [&fired, i] { fired.emplace_back(i, ScheduledTimer::Clock::now()); }));
    const auto start = ScheduledTimer::Clock::now();
    timers[0]->startAt(start + 5ms);
    timers[1]->startAt(start + 40ms);
    timers[0]->stop();
    timers[2]->startAt(start + 2ms);
    timers[2]->startAt(start + 25ms);
    timers[3]->start(0ms);
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 3; }));
    spin(20);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, 3);
    EXPECT_EQ(fired[1].first, 2);
    EXPECT_EQ(fired[2].first, 1);
    EXPECT_GE(fired[1].second, start + 25ms);
    EXPECT_GE(fired[2].second, start + 40ms);

    // Armed for an hour ahead, it is armed again for a timer due before.
    ScheduledTimer distant;
    distant.startAt(ScheduledTimer::Clock::now() + 1h);
    spin(5);
    timers[0]->start(0ms);
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 4; }));
    EXPECT_TRUE(distant.isActive());
}

TEST(ScheduledTimer, AZeroIntervalWaitsForTheNextPassEvenFromItsOwnCallback) {
    int runs = 0;
    ScheduledTimer again;
    again.setCallback([&] {
        ++runs;
        again.start(0ms);
    });
    again.start(0ms);
    EXPECT_EQ(runs, 0) << "never inside the start";
    // Restarting itself for ever, it still leaves the loop free for other work.
    bool otherWorkRan = false;
    QTimer::singleShot(0, [&] { otherWorkRan = true; });
    ASSERT_TRUE(waitUntil([&] { return otherWorkRan && runs > 2; }));
    again.stop();
    const int stoppedAt = runs;
    spin(20);
    EXPECT_EQ(runs, stoppedAt);
}

TEST(ScheduledTimer, RepeatsUntilStopped) {
    int runs = 0;
    ScheduledTimer repeating;
    repeating.setCallback([&] {
        if (++runs == 3)
            repeating.stop();
    });
    repeating.startRepeating(2ms);
    ASSERT_TRUE(waitUntil([&] { return runs == 3; }));
    EXPECT_FALSE(repeating.isActive());
    spin(20);
    EXPECT_EQ(runs, 3);
}

// Timers on a grid, started a few milliseconds apart: none fires before its due time, those due within one
// tick fire in one pass of the event loop, and each period counts from the due time before.
TEST(ScheduledTimer, OnAGridThoseDueWithinATickShareOnePassAndKeepTheirPeriod) {
    using Clock = ScheduledTimer::Clock;
    constexpr auto tick = 200ms;
    constexpr auto interval = 400ms;
    constexpr int count = 6;
    struct Timer {
        ScheduledTimer timer;
        std::vector<Clock::time_point> dues;
        std::vector<Clock::time_point> firedAt;
        std::vector<int> passes;
    };
    std::vector<std::unique_ptr<Timer>> timers;
    // A zero interval started by a batch's first callback fires on the pass after the batch.
    int pass = 0;
    ScheduledTimer nextPass([&] { ++pass; });
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<Timer>();
        Timer* timer = entry.get();
        timer->timer.setCallback([timer, &pass, &nextPass] {
            timer->firedAt.push_back(Clock::now());
            timer->passes.push_back(pass);
            timer->dues.push_back(timer->timer.due());
            if (!nextPass.isActive())
                nextPass.start(0ms);
            if (timer->firedAt.size() == 2)
                timer->timer.stop();
        });
        timer->timer.startRepeatingOnGrid(interval, tick);
        timer->dues.push_back(timer->timer.due());
        timers.push_back(std::move(entry));
        // Apart by more than the event loop's millisecond: without the grid each would fire on a pass of its
        // own.
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(timers.begin(), timers.end(),
                           [](const auto& timer) { return timer->firedAt.size() == 2; });
    }));

    // Started within less than a tick, they share at most two ticks: some tick has three of them.
    std::map<Clock::rep, std::vector<int>> passesOfTick;
    for (const auto& timer : timers) {
        EXPECT_EQ(timer->dues[1], timer->dues[0] + interval);
        EXPECT_EQ(timer->dues[2], timer->dues[1] + interval);
        for (int firing = 0; firing < 2; ++firing) {
            EXPECT_GE(timer->firedAt[size_t(firing)], timer->dues[size_t(firing)]);
            const Clock::rep tickNumber =
                (timer->dues[size_t(firing)].time_since_epoch() - Clock::duration(1)) / tick;
            passesOfTick[tickNumber].push_back(timer->passes[size_t(firing)]);
        }
    }
    size_t largest = 0;
    for (const auto& [tickNumber, passes] : passesOfTick) {
        largest = std::max(largest, passes.size());
        EXPECT_EQ(std::count(passes.begin(), passes.end(), passes.front()), std::ptrdiff_t(passes.size()));
    }
    EXPECT_GE(largest, 3u);
}

TEST(ScheduledTimer, OthersFireWhileACallbackRunsAnEventLoopOfItsOwn) {
    // The other timer due later, or due already when the first fires (as on a stalled machine).
    for (const auto laterInterval : {20ms, 0ms}) {
        SCOPED_TRACE(laterInterval.count());
        QEventLoop modal;
        ScheduledTimer later([&] { modal.quit(); });
        bool laterFiredInside = false;
        bool done = false;
        ScheduledTimer opensModal([&] {
            // A safety net only: the later timer ends the loop long before.
            QTimer::singleShot(patienceMs, &modal, &QEventLoop::quit);
            modal.exec();
            laterFiredInside = !later.isActive();
            done = true;
        });
        opensModal.start(0ms);
        later.start(laterInterval);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(laterFiredInside);
    }
}

} // namespace
