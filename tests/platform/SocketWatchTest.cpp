/*
 * Drives SocketWatch over real local socket pairs: the watch sits on one end while the test writes
 * to or closes the other. Readiness reaches the callbacks only while the Qt event loop runs, so
 * each step changes a socket or a watch and then spins the loop until a counter moves, or for a
 * fixed time to show that it does not. The callbacks drain what they are told about, which makes
 * the read counts exact.
 */
#include "platform/SocketWatch.h"

#include "TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using TestSupport::spin;
using TestSupport::waitUntil;

namespace {

// Owns both descriptors, with -1 meaning none. They are non-blocking because drain() reads until
// nothing is left and would otherwise hang on its last read.
struct SocketPair {
    int ours = -1;
    int peer = -1;
    SocketPair() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0) {
            ours = ends[0];
            peer = ends[1];
        }
    }
    ~SocketPair() {
        closePeer();
        if (ours >= 0)
            ::close(ours);
    }
    void closePeer() {
        if (peer >= 0)
            ::close(peer);
        // Forgetting the number keeps the destructor from closing it a second time, when it may
        // already belong to another file.
        peer = -1;
    }
    void drain() const {
        char bytes[64];
        while (::read(ours, bytes, sizeof bytes) > 0) {
        }
    }
};

// A watch of our end that counts what it is told, draining what it reads.
struct CountingWatch {
    int reads = 0;
    int writes = 0;
    std::unique_ptr<SocketWatch> watch;
    // The callbacks hold this object and the pair by reference, so neither may move while the
    // watch lives. Tests declare the pair first, so the watch is destroyed before its descriptor
    // is closed.
    explicit CountingWatch(const SocketPair& pair)
        : watch(std::make_unique<SocketWatch>(
              pair.ours,
              [this, &pair] {
                  ++reads;
                  pair.drain();
              },
              [this] { ++writes; })) {}
};

TEST(SocketWatch, TellsEachDirectionOnlyWhileItIsWatched) {
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    CountingWatch counting(pair);
    counting.watch->setWriteWatched(true);
    ASSERT_TRUE(waitUntil([&] { return counting.writes > 0; }));
    counting.watch->setWriteWatched(false);
    // Taken after write watching is switched off, so the comparison at the end catches even one
    // later call.
    const int writes = counting.writes;

    ASSERT_EQ(::write(pair.peer, "x", 1), 1);
    spin(100);
    EXPECT_EQ(counting.reads, 0);
    // The byte sent earlier is still unread, so switching the watch on must report data that
    // arrived before it.
    counting.watch->setReadWatched(true);
    ASSERT_TRUE(waitUntil([&] { return counting.reads == 1; }));
    ASSERT_EQ(::write(pair.peer, "y", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return counting.reads == 2; }));
    EXPECT_EQ(counting.writes, writes);
}

TEST(SocketWatch, ACallbackMayEndItsOwnWatchOrAnotherReadyInTheSameBatch) {
    SocketPair first;
    SocketPair second;
    // Both sockets get their byte before any watch exists, so both are ready when the loop first
    // looks.
    ASSERT_EQ(::write(first.peer, "x", 1), 1);
    ASSERT_EQ(::write(second.peer, "x", 1), 1);
    int calls = 0;
    std::unique_ptr<SocketWatch> watches[2];
    for (int i = 0; i < 2; ++i) {
        const SocketPair& pair = i == 0 ? first : second;
        watches[i] = std::make_unique<SocketWatch>(
            pair.ours,
            [&, i] {
                ++calls;
                pair.drain();
                // On the first call this ends the other watch, whose readiness may already have
                // been collected. On the second call that slot is empty, and the watch resets
                // itself as its last act, since its captures may go with it.
                watches[1 - i].reset();
                // The second call ends the watch that runs it.
                if (calls == 2)
                    watches[i].reset();
            },
            [] {});
        watches[i]->setReadWatched(true);
    }
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    spin(100);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(watches[0] || watches[1]);

    // The one left is still told.
    ASSERT_EQ(::write(first.peer, "y", 1), 1);
    // Either watch may have run first, so both peers are written to in order to reach whichever is
    // left.
    ASSERT_EQ(::write(second.peer, "y", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_FALSE(watches[0] || watches[1]);
}

// A hung-up socket is always ready: once nothing of it is watched it must not wake the loop at every pass.
TEST(SocketWatch, AHangUpIsToldAndThenLeavesTheLoopIdle) {
    SocketPair pair;
    CountingWatch counting(pair);
    counting.watch->setReadWatched(true);
    counting.watch->setWriteWatched(true);
    ASSERT_TRUE(waitUntil([&] { return counting.writes > 0; }));
    pair.closePeer();
    // Nothing was ever written to this socket, so a read call here can only come from the hang-up.
    ASSERT_TRUE(waitUntil([&] { return counting.reads > 0; }));
    counting.watch->setReadWatched(false);
    counting.watch->setWriteWatched(false);

    int passes = 0;
    // The dispatcher emits aboutToBlock before it waits, so this counts loop passes. An idle loop
    // makes a few in 300 ms, a spinning one far more than 100, and the gap leaves room for
    // unrelated wake-ups.
    const QMetaObject::Connection counter = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++passes; });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counter);
    EXPECT_LT(passes, 100);
}

} // namespace
