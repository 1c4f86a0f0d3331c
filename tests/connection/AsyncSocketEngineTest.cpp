// The socket's queues, engines, time-outs and errors over a stream that the test drives byte by byte.
#include "FakeSocketStream.h"
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "connection/AsyncSocket.h"
#include "connection/AsyncSocketException.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const QByteArray terminator = "</ovk>";

class AsyncSocketEngine : public testing::Test {
protected:
    FakeNetwork network;
    RecordingDelegate delegate;
    std::unique_ptr<AsyncSocket> socket = std::make_unique<AsyncSocket>(&delegate, 0, network.factory());

    FakeSocketStream& open() {
        EXPECT_TRUE(socket->connectToHost("agent.example", 5109, -1));
        network.stream->finishOpen();
        delegate.events.clear();
        return *network.stream;
    }

    // Lets the deferred dequeues run.
    static void settle() {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }
};

TEST_F(AsyncSocketEngine, TerminatorReadsCompleteOnceWhereverTheChunksAreCut) {
    const QByteArray first = "<ovk type=\"101\" session=\"1\">" + QByteArray(300, 'x') + terminator;
    const QByteArray second = "<ovk type=\"104\"></ovk>";
    const QByteArray stream = first + second;
    // Every cut point, so that the terminator is split at each of its bytes and the 256-byte steps fall
    // everywhere; both replies may also arrive in one chunk.
    for (qsizetype cut = 1; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        delegate = RecordingDelegate();
        socket = std::make_unique<AsyncSocket>(&delegate, 0, network.factory());
        FakeSocketStream& fake = open();
        socket->readDataToData(terminator, -1, 1);
        socket->readDataToData(terminator, -1, 2);
        settle();
        fake.arrive(stream.left(cut));
        settle();
        if (cut < stream.size())
            fake.arrive(stream.mid(cut));
        settle();
        ASSERT_EQ(delegate.reads, (QByteArrayList{first, second}));
        EXPECT_EQ(delegate.events.filter("read ").size(), 2);
    }
}

TEST_F(AsyncSocketEngine, ReadByLengthReportsEachArrivalThenCompletesWithAllBytes) {
    FakeSocketStream& fake = open();
    socket->readDataToLength(10, -1, 1);
    settle();
    fake.arrive("0123");
    fake.arrive("456789");
    EXPECT_EQ(delegate.events, (QStringList{"partial 4", "read 1 10"}));
    EXPECT_EQ(delegate.reads.value(0), "0123456789");
}

TEST_F(AsyncSocketEngine, HeaderAndBodyInOneChunkAreCutApartWithoutNewArrivals) {
    FakeSocketStream& fake = open();
    const QByteArray header = "<ovk type=\"105\" length=\"12\"></ovk>";
    socket->readDataToData(terminator, -1, 1);
    settle();
    fake.arrive(header + "<ovk></ovk>!" + "next");
    socket->readDataToLength(12, -1, 1);
    settle();
    EXPECT_EQ(delegate.reads, (QByteArrayList{header, "<ovk></ovk>!"}));
    socket->readDataToLength(6, -1, 1);
    settle();
    fake.arrive("er");
    EXPECT_EQ(delegate.reads.value(2), "nexter");
}

TEST_F(AsyncSocketEngine, ReadOfWhatIsAvailableTakesOneArrivalUpToItsMaximum) {
    FakeSocketStream& fake = open();
    socket->readDataWithTimeout(-1, 1);
    socket->readDataWithTimeout(-1, 2, 100);
    settle();
    fake.arrive(QByteArray(300, 'a'));
    settle();
    fake.arrive(QByteArray(150, 'b'));
    EXPECT_EQ(delegate.events, (QStringList{"read 1 300", "read 2 100"}));
    EXPECT_EQ(fake.incoming.size(), 50);
}

TEST_F(AsyncSocketEngine, RefusedRequestsLeaveNoTrace) {
    FakeSocketStream& fake = open();
    const std::vector<std::function<void()>> refused = {
        [&] { socket->readDataToLength(0, -1, 1); },
        [&] { socket->readDataToData({}, -1, 1); },
        [&] { socket->readDataToData(terminator, -1, 1, terminator.size() - 1); },
        [&] { socket->writeData({}, -1, 1); },
    };
    for (const auto& request : refused)
        request();
    EXPECT_TRUE(socket->canSafelySetDelegate());
    settle();
    fake.arrive("</ovk>");
    settle();
    EXPECT_TRUE(delegate.events.isEmpty());
    EXPECT_TRUE(fake.written.isEmpty());
}

TEST_F(AsyncSocketEngine, WritesGoOutInPiecesOfAtMost4096AndAreReportedOnce) {
    FakeSocketStream& fake = open();
    QByteArray data(10000, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    fake.writeRoom = 5000;
    socket->writeData(data, -1, 7);
    settle();
    EXPECT_EQ(delegate.events, (QStringList{"partial-write 5000"}));
    fake.makeWriteRoom(1 << 20);
    EXPECT_EQ(delegate.events.last(), "wrote 7");
    EXPECT_EQ(fake.written, data);
    for (qint64 size : fake.writeSizes)
        EXPECT_LE(size, 4096);
}

TEST_F(AsyncSocketEngine, TimeOutsEndTheConnectionUnlessTheDelegateExtendsThem) {
    open();
    delegate.readExtension = 0.05;
    socket->readDataToData(terminator, 0.05, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("disconnect"); }));
    EXPECT_EQ(delegate.events, (QStringList{"read-timeout", "read-timeout",
                                            "will-disconnect AsyncSocketErrorDomain 4", "disconnect"}));
    EXPECT_EQ(delegate.error->description, "Read operation timed out");

    delegate = RecordingDelegate();
    socket = std::make_unique<AsyncSocket>(&delegate, 0, network.factory());
    open().writeRoom = 0;
    socket->writeData("hello", 0.05, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("disconnect"); }));
    EXPECT_EQ(delegate.events, (QStringList{"will-disconnect AsyncSocketErrorDomain 5", "disconnect"}));
    EXPECT_EQ(delegate.error->description, "Write operation timed out");
}

TEST_F(AsyncSocketEngine, ReadWithinAnExtendedTimeOutCompletes) {
    FakeSocketStream& fake = open();
    delegate.readExtension = 10;
    socket->readDataToData(terminator, 0.02, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("read-timeout"); }));
    fake.arrive("<ovk/></ovk>");
    EXPECT_EQ(delegate.events, (QStringList{"read-timeout", "read 1 12"}));
}

// Each packet's time-out counts from its own start, whatever the packets before it had.
TEST_F(AsyncSocketEngine, EachPacketTimesOutOnItsOwnDeadline) {
    FakeSocketStream& fake = open();
    socket->readDataToData(terminator, 60, 1);
    settle();
    fake.arrive("<ovk/></ovk>");
    QElapsedTimer clock;
    clock.start();
    socket->readDataToData(terminator, 0.05, 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("disconnect"); }))
        << "a shorter time-out than the last packet's still ends the connection";
    EXPECT_EQ(delegate.events.filter("will-disconnect").join(','),
              "will-disconnect AsyncSocketErrorDomain 4");

    delegate = RecordingDelegate();
    socket = std::make_unique<AsyncSocket>(&delegate, 0, network.factory());
    FakeSocketStream& second = open();
    socket->readDataToData(terminator, 0.3, 1);
    TestSupport::spin(150);
    second.arrive("<ovk/></ovk>");
    clock.start();
    socket->readDataToData(terminator, 0.3, 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("disconnect"); }));
    EXPECT_GE(clock.elapsed(), 300) << "the time-out of the first read must not end the second early";
    EXPECT_EQ(delegate.events.filter("will-disconnect").join(','),
              "will-disconnect AsyncSocketErrorDomain 4");
}

TEST_F(AsyncSocketEngine, TlsStartWaitsForEarlierPacketsAndHoldsBackLaterOnes) {
    FakeSocketStream& fake = open();
    socket->writeData("plain", -1, 1);
    socket->startTLS();
    socket->writeData("secret", -1, 2);
    socket->readDataToData(terminator, -1, 3);
    settle();
    ASSERT_TRUE(fake.tls.has_value());
    EXPECT_FALSE(fake.tls->validatesCertificateChain);
    // A reply that is already there waits for the handshake too.
    fake.incoming = "<ovk/></ovk>";
    settle();
    EXPECT_EQ(fake.written, "plain");
    EXPECT_EQ(delegate.events, (QStringList{"wrote 1"}));

    fake.finishTls();
    settle();
    EXPECT_EQ(fake.written, "plainsecret");
    EXPECT_EQ(delegate.events.mid(0, 2), (QStringList{"wrote 1", "secure"}));
    EXPECT_EQ(QSet<QString>(delegate.events.cbegin() + 2, delegate.events.cend()),
              (QSet<QString>{"wrote 2", "read 3 12"}));
}

TEST_F(AsyncSocketEngine, TlsThatCannotStartEndsTheConnection) {
    open().tlsAvailable = false;
    socket->startTLS();
    socket->writeData("secret", -1, 1);
    settle();
    EXPECT_EQ(delegate.events, (QStringList{"will-disconnect AsyncSocketErrorDomain -1", "disconnect"}));
    EXPECT_EQ(delegate.error->description, "General CFSocket error");
}

TEST_F(AsyncSocketEngine, StreamFailureReportsTheMappedErrorAndKeepsTheUnreadBytes) {
    FakeSocketStream& fake = open();
    socket->readDataToData(terminator, -1, 1);
    settle();
    fake.arrive("<ovk type=\"103\">");
    fake.incoming = "still in the stream";
    fake.fail({StreamError::Domain::Posix, ECONNRESET, {}});
    EXPECT_EQ(delegate.events,
              (QStringList{"partial 16", QString("will-disconnect NSPOSIXErrorDomain %1").arg(ECONNRESET),
                           "disconnect"}));
    EXPECT_EQ(delegate.error->description, QString::fromLocal8Bit(strerror(ECONNRESET)));
    EXPECT_EQ(delegate.unreadAtDisconnect, "<ovk type=\"103\">still in the stream");
    EXPECT_TRUE(socket->isDisconnected());
    EXPECT_TRUE(socket->unreadData().isEmpty());
}

TEST_F(AsyncSocketEngine, CleanEndOfStreamIsADisconnectionWithoutError) {
    open().end();
    EXPECT_EQ(delegate.events, (QStringList{"will-disconnect nil", "disconnect"}));
}

TEST_F(AsyncSocketEngine, DisconnectCallsOnlyDidDisconnectAndNothingWithoutDelegate) {
    open();
    socket->disconnect();
    EXPECT_EQ(delegate.events, (QStringList{"disconnect"}));

    delegate.events.clear();
    open();
    socket->setDelegate(nullptr);
    socket->disconnect();
    EXPECT_TRUE(delegate.events.isEmpty());
}

TEST_F(AsyncSocketEngine, DisconnectAfterWritingSendsWhatWasQueuedAndRefusesTheRest) {
    open();
    socket->writeData("one", -1, 1);
    socket->writeData("two", -1, 2);
    socket->disconnectAfterWriting();
    socket->writeData("three", -1, 3);
    socket->readDataToData(terminator, -1, 4);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.saw("disconnect"); }));
    EXPECT_EQ(delegate.events, (QStringList{"wrote 1", "wrote 2", "disconnect"}));
}

TEST_F(AsyncSocketEngine, TerminatorReadEndsTheConnectionAtItsMaximum) {
    FakeSocketStream& fake = open();
    socket->readDataToData(terminator, -1, 1, 100);
    settle();
    fake.arrive(QByteArray(300, 'x'));
    EXPECT_EQ(delegate.events,
              (QStringList{"partial 100", "will-disconnect AsyncSocketErrorDomain 3", "disconnect"}));
    EXPECT_EQ(delegate.error->description, "Read operation reached set maximum length");
}

TEST_F(AsyncSocketEngine, TerminatorReadWithoutMaximumStopsAtTheReadLimit) {
    FakeSocketStream& fake = open();
    socket->readDataToData(terminator, -1, 1);
    settle();
    const QByteArray chunk(1024 * 1024, 'x');
    for (quint64 sent = 0; sent <= AsyncSocket::readLimit && network.stream; sent += chunk.size())
        fake.arrive(chunk);
    EXPECT_TRUE(delegate.saw("will-disconnect AsyncSocketErrorDomain 3"));
    EXPECT_FALSE(delegate.sawPrefix("read "));
}

TEST_F(AsyncSocketEngine, ReadByLengthAboveTheLimitEndsTheConnection) {
    open();
    socket->readDataToLength(AsyncSocket::readLimit + 1, -1, 1);
    settle();
    EXPECT_EQ(delegate.events, (QStringList{"will-disconnect AsyncSocketErrorDomain 3", "disconnect"}));
}

TEST_F(AsyncSocketEngine, MisuseThrowsAndChangesNothing) {
    AsyncSocket orphan(nullptr, 0, network.factory());
    EXPECT_THROW(orphan.connectToHost("agent.example", 5109), AsyncSocketException);
    EXPECT_TRUE(orphan.isDisconnected());

    open();
    EXPECT_THROW(socket->connectToHost("agent.example", 5109), AsyncSocketException);
    EXPECT_TRUE(socket->isConnected());
}

TEST_F(AsyncSocketEngine, ConnectThatCannotBeginFailsWithoutCallbacks) {
    struct Refusing : RecordingDelegate {
        bool onSocketWillConnect(AsyncSocket*) override { return false; }
    } refusing;
    AsyncSocket cancelled(&refusing, 0, network.factory());
    SocketError error;
    EXPECT_FALSE(cancelled.connectToHost("agent.example", 5109, 15, &error));
    EXPECT_EQ(error.code, SocketError::CanceledError);
    EXPECT_EQ(error.description, "Connection canceled");
    EXPECT_TRUE(cancelled.isDisconnected());

    const std::vector<QByteArray> badAddresses = {{}, "\x02", QByteArray(28, '\0'), QByteArray(10, '\x0a')};
    for (const QByteArray& address : badAddresses) {
        EXPECT_FALSE(socket->connectToAddress(address, 15, &error));
        EXPECT_EQ(error.domain, SocketError::asyncSocketDomain);
        EXPECT_EQ(error.code, -1);
        EXPECT_EQ(error.description, "Remote address is not IPv4 or IPv6");
    }
    settle();
    EXPECT_TRUE(refusing.events.isEmpty());
    EXPECT_TRUE(delegate.events.isEmpty());
}

TEST_F(AsyncSocketEngine, NeverConnectedSocketKnowsNoAddresses) {
    EXPECT_FALSE(socket->isConnected());
    EXPECT_TRUE(socket->isDisconnected());
    EXPECT_TRUE(socket->connectedHost().isNull());
    EXPECT_EQ(socket->connectedPort(), 0);
    EXPECT_TRUE(socket->localHost().isNull());
    EXPECT_EQ(socket->localPort(), 0);
    EXPECT_TRUE(socket->connectedAddress().isEmpty());
    EXPECT_FALSE(socket->isIPv4());
    EXPECT_FALSE(socket->isIPv6());
}

// Drives one socket through every callback; stops when the socket is gone.
void driveThroughEveryCallback(FakeNetwork& network, AsyncSocket* socket) {
    socket->readDataToData(terminator, -1, 1);
    socket->writeData("hello", -1, 1);
    network.stream->finishOpen();
    TestSupport::spin(5);
    if (network.stream)
        network.stream->arrive("<ovk>");
    if (network.stream)
        network.stream->arrive("</ovk>");
    if (network.stream) {
        socket->startTLS();
        TestSupport::spin(5);
    }
    if (network.stream)
        network.stream->finishTls();
    TestSupport::spin(5);
    if (network.stream)
        network.stream->fail({StreamError::Domain::Posix, EPIPE, {}});
}

TEST_F(AsyncSocketEngine, OwnerMayDestroyTheSocketOrDropItsDelegateInsideAnyCallback) {
    const QStringList callbacks = {"connect", "wrote",           "partial",   "read",
                                   "secure",  "will-disconnect", "disconnect"};
    for (const QString& callback : callbacks) {
        SCOPED_TRACE(callback.toStdString());
        RecordingDelegate destroying;
        AsyncSocket* doomed = new AsyncSocket(&destroying, 0, network.factory());
        destroying.hook = [&](const QString& event, AsyncSocket* socket) {
            if (event.startsWith(callback) && socket == doomed) {
                delete doomed;
                doomed = nullptr;
            }
        };
        doomed->connectToHost("agent.example", 5109);
        driveThroughEveryCallback(network, doomed);
        EXPECT_EQ(doomed, nullptr);
        EXPECT_TRUE(destroying.events.last().startsWith(callback));
        delete doomed;

        RecordingDelegate leaving;
        AsyncSocket kept(&leaving, 0, network.factory());
        leaving.hook = [&](const QString& event, AsyncSocket* socket) {
            if (event.startsWith(callback))
                socket->setDelegate(nullptr);
        };
        kept.connectToHost("agent.example", 5109);
        driveThroughEveryCallback(network, &kept);
        EXPECT_TRUE(leaving.events.last().startsWith(callback));
    }
}

} // namespace
