// Avahi's main-loop hooks on the Qt event loop, driven as the Avahi client drives them.
#include "platform/QtAvahiPoll.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

struct WatchRecord {
    explicit WatchRecord(const AvahiPoll* api) : api(api) {}

    const AvahiPoll* api;
    QList<int> events;
    QList<int> eventsAskedFor;
    bool freeInCallback = false;
    AvahiWatch* watch = nullptr;
};

void recordWatch(AvahiWatch* watch, int, AvahiWatchEvent event, void* userdata) {
    auto* record = static_cast<WatchRecord*>(userdata);
    record->events.append(event);
    record->eventsAskedFor.append(record->api->watch_get_events(watch));
    if (record->freeInCallback) {
        record->api->watch_free(watch);
        record->watch = nullptr;
    }
}

timeval fromNow(int milliseconds) {
    timeval when;
    gettimeofday(&when, nullptr);
    const qint64 microseconds = qint64(when.tv_usec) + qint64(milliseconds) * 1000;
    when.tv_sec += microseconds / 1000000;
    when.tv_usec = microseconds % 1000000;
    if (when.tv_usec < 0) {
        when.tv_sec -= 1;
        when.tv_usec += 1000000;
    }
    return when;
}

TEST(QtAvahiPoll, WatchesReportWhatHappenedUntilChangedOrFreed) {
    QtAvahiPoll poll;
    const AvahiPoll* api = poll.api();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    WatchRecord reader(api);
    reader.watch = api->watch_new(api, pipeEnds[0], AVAHI_WATCH_IN, recordWatch, &reader);
    WatchRecord writer(api);
    writer.freeInCallback = true;
    writer.watch = api->watch_new(api, pipeEnds[1], AVAHI_WATCH_OUT, recordWatch, &writer);

    // Nothing to read yet; the writable end is reported once and freed from inside its callback.
    TestSupport::spin(50);
    EXPECT_TRUE(reader.events.isEmpty());
    EXPECT_EQ(writer.events, QList<int>{AVAHI_WATCH_OUT});
    EXPECT_EQ(writer.eventsAskedFor, QList<int>{AVAHI_WATCH_OUT});

    // Readable data is reported until the watch stops asking for it.
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !reader.events.isEmpty(); }));
    EXPECT_EQ(reader.events.first(), AVAHI_WATCH_IN);
    EXPECT_EQ(reader.eventsAskedFor.first(), AVAHI_WATCH_IN);
    api->watch_update(reader.watch, AvahiWatchEvent(0));
    reader.events.clear();
    TestSupport::spin(50);
    EXPECT_TRUE(reader.events.isEmpty());

    // A hang-up of the other end is told as such.
    char byte;
    ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
    close(pipeEnds[1]);
    api->watch_update(reader.watch, AVAHI_WATCH_IN);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !reader.events.isEmpty(); }));
    EXPECT_TRUE(reader.events.first() & AVAHI_WATCH_HUP);
    api->watch_free(reader.watch);
    close(pipeEnds[0]);
}

struct TimeoutRecord {
    TimeoutRecord(const AvahiPoll* api, QStringList* fired, const QString& name, int rearmMilliseconds = -1)
        : api(api)
        , fired(fired)
        , name(name)
        , rearmMilliseconds(rearmMilliseconds) {}

    const AvahiPoll* api;
    QStringList* fired;
    QString name;
    // Re-armed this far ahead once, from inside the callback; freed from inside it the second time.
    int rearmMilliseconds;
    AvahiTimeout* timeout = nullptr;
};

void recordTimeout(AvahiTimeout* timeout, void* userdata) {
    auto* record = static_cast<TimeoutRecord*>(userdata);
    record->fired->append(record->name);
    if (record->rearmMilliseconds >= 0) {
        const timeval when = fromNow(record->rearmMilliseconds);
        record->rearmMilliseconds = -1;
        record->api->timeout_update(timeout, &when);
    } else if (record->name == "rearmed") {
        record->api->timeout_free(timeout);
        record->timeout = nullptr;
    }
}

TEST(QtAvahiPoll, TimeoutsFireOnceAtTheirAbsoluteTimes) {
    QtAvahiPoll poll;
    const AvahiPoll* api = poll.api();
    QStringList fired;
    TimeoutRecord late(api, &fired, "late");
    TimeoutRecord early(api, &fired, "early");
    TimeoutRecord past(api, &fired, "past");
    TimeoutRecord disabled(api, &fired, "disabled");
    TimeoutRecord rearmed(api, &fired, "rearmed", 100);
    // Started before the due times are taken, so that a stall in between cannot make the late one look early.
    QElapsedTimer clock;
    clock.start();
    // Due times well apart, even for a loaded machine: early 20, rearmed 50 and again about 150, late 400.
    const timeval lateTime = fromNow(400), earlyTime = fromNow(20), pastTime = fromNow(-5000);
    const timeval rearmedTime = fromNow(50);
    late.timeout = api->timeout_new(api, &lateTime, recordTimeout, &late);
    early.timeout = api->timeout_new(api, &earlyTime, recordTimeout, &early);
    past.timeout = api->timeout_new(api, &pastTime, recordTimeout, &past);
    disabled.timeout = api->timeout_new(api, nullptr, recordTimeout, &disabled);
    rearmed.timeout = api->timeout_new(api, &rearmedTime, recordTimeout, &rearmed);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return fired.size() >= 5; }));
    TestSupport::spin(100);
    // A stall of the machine can bring the rearmed one's second time past the late one's.
    ASSERT_EQ(fired.size(), 5);
    EXPECT_EQ(fired.mid(0, 3), (QStringList{"past", "early", "rearmed"}));
    QStringList lastTwo = fired.mid(3);
    lastTwo.sort();
    EXPECT_EQ(lastTwo, (QStringList{"late", "rearmed"}));
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_EQ(rearmed.timeout, nullptr);

    // Disabling a timeout that is due keeps it from firing.
    const timeval soon = fromNow(10);
    api->timeout_update(late.timeout, &soon);
    api->timeout_update(late.timeout, nullptr);
    TestSupport::spin(50);
    EXPECT_EQ(fired.size(), 5);
    for (AvahiTimeout* timeout : {late.timeout, early.timeout, past.timeout, disabled.timeout})
        api->timeout_free(timeout);
}

} // namespace
