// The loop's wait over epoll (installed by the test main, as by the program) must answer as poll() did.
#include "platform/EpollPoll.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using TestSupport::waitUntil;

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() { closeBoth(); }
    void closeBoth() {
        for (int* end : {&read, &write}) {
            if (*end >= 0)
                ::close(*end);
            *end = -1;
        }
    }
};

// Counts its notifier's activations, draining a pipe so that it does not stay readable.
struct Counter {
    std::unique_ptr<QSocketNotifier> notifier;
    int activations = 0;
    Counter(int fd, QSocketNotifier::Type type, bool drain) : notifier(new QSocketNotifier(fd, type)) {
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd, drain] {
            ++activations;
            char bytes[64];
            while (drain && ::read(fd, bytes, sizeof bytes) > 0) {
            }
        });
    }
};

TEST(EpollPollTest, IsTheWaitOfTheLoop) {
    EXPECT_TRUE(EpollPoll::install());
}

TEST(EpollPollTest, WakesForReadyDescriptorsAndTimers) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    Counter reader(pipe.read, QSocketNotifier::Read, true);
    Counter writer(pipe.write, QSocketNotifier::Write, false);
    // Nothing to read yet: a timer still ends the wait.
    bool timedOut = false;
    QTimer::singleShot(50, [&] { timedOut = true; });
    ASSERT_TRUE(waitUntil([&] { return timedOut; }));
    EXPECT_EQ(reader.activations, 0);
    EXPECT_GT(writer.activations, 0);

    // Both notifiers on one descriptor's ends, then on one descriptor: each is told of its own readiness.
    writer.notifier->setEnabled(false);
    ASSERT_EQ(::write(pipe.write, "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return reader.activations == 1; }));
    Counter alsoWriter(pipe.read, QSocketNotifier::Write, false);
    ASSERT_EQ(::write(pipe.write, "y", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return reader.activations == 2; }));
    EXPECT_EQ(alsoWriter.activations, 0);
}

TEST(EpollPollTest, WatchesANumberGivenToANewFileUnseen) {
    // The old file is closed and its number reused between two waits, watched the same way.
    auto first = std::make_unique<Pipe>();
    auto old = std::make_unique<Counter>(first->read, QSocketNotifier::Read, true);
    TestSupport::spin(20);
    const int number = first->read;
    old.reset();
    first->closeBoth();
    Pipe second;
    ASSERT_EQ(second.read, number);
    Counter reader(second.read, QSocketNotifier::Read, true);
    ASSERT_EQ(::write(second.write, "x", 1), 1);
    EXPECT_TRUE(waitUntil([&] { return reader.activations == 1; }));
}

TEST(EpollPollTest, RegularFilesAreAlwaysReady) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    Counter reader(int(file.handle()), QSocketNotifier::Read, false);
    EXPECT_TRUE(waitUntil([&] { return reader.activations > 0; }));
}

} // namespace
