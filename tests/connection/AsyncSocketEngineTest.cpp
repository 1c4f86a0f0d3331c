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
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <tuple>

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

TEST_F(AsyncSocketEngine, ReadsQueuedByAReadsCallbackCompleteInTheArrivalsOwnPass) {
    FakeSocketStream& fake = open();
    const QByteArray header = "<ovk type=\"105\" length=\"12\"></ovk>";
    const QByteArray body = "<ovk></ovk>!";
    // As the protocol does: each header asks for its body, each body for the next header.
    delegate.hook = [&](const QString& event, AsyncSocket* s) {
        if (event == "read 1 " + QString::number(header.size()))
            s->readDataToLength(quint64(body.size()), -1, 2);
        else if (event == "read 2 12")
            s->readDataToData(terminator, -1, 1);
    };
    socket->readDataToData(terminator, -1, 1);
    settle();
    // No pass of the event loop between the bytes and their handling.
    fake.arrive(header + body + header + body);
    EXPECT_EQ(delegate.reads, (QByteArrayList{header, body, header, body}));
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

// The caller is never called back from inside writeData, and queued writes keep their order.
TEST_F(AsyncSocketEngine, AnIdleWriteReachesTheStreamAtOnceAndIsReportedOnALaterPass) {
    FakeSocketStream& fake = open();
    fake.writeRoom = 3;
    socket->writeData("first", -1, 1);
    socket->writeData("second", -1, 2);
    EXPECT_EQ(fake.written, "fir");
    EXPECT_TRUE(delegate.events.isEmpty());
    settle();
    EXPECT_EQ(delegate.events, (QStringList{"partial-write 3"}));
    fake.makeWriteRoom(1 << 20);
    settle();
    EXPECT_EQ(delegate.events, (QStringList{"partial-write 3", "wrote 1", "wrote 2"}));
    EXPECT_EQ(fake.written, "firstsecond");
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

TEST_F(AsyncSocketEngine, ReadsIntoACallersBufferGrowItOnlyForWhatTheyNeed) {
    struct Case {
        const char* name;
        std::function<void(AsyncSocket&, const std::shared_ptr<QByteArray>&)> queue;
        QByteArray before;
        QByteArray arrival;
        QByteArray delivered;
        QByteArray after; // the caller's buffer once the read is done
        QByteArray left;  // what the next read still finds
    };
    const Case cases[] = {
        {"by length, after the caller's bytes",
         [](AsyncSocket& s, const auto& buffer) { s.readDataToLength(10, -1, buffer, 6, 1); }, "HEADER",
         "0123456789+", "0123456789", "HEADER0123456789", "+"},
        {"by length, inside a buffer with room",
         [](AsyncSocket& s, const auto& buffer) { s.readDataToLength(4, -1, buffer, 2, 1); },
         QByteArray(12, '.'), "0123", "0123", "..0123......", ""},
        {"to a terminator: grown, then cut back to the read's end",
         [](AsyncSocket& s, const auto& buffer) { s.readDataToData(terminator, -1, buffer, 4, 1); }, "abcd",
         "<a/></ovk><b/>", "<a/></ovk>", "abcd<a/></ovk>", "<b/>"},
        {"what is available, at the buffer's end",
         [](AsyncSocket& s, const auto& buffer) { s.readDataWithTimeout(-1, buffer, 3, 1); }, "xyz", "0123",
         "0123", "xyz0123", ""},
        {"a null buffer is the read's own",
         [](AsyncSocket& s, const auto&) { s.readDataToLength(3, -1, nullptr, 0, 1); }, "", "abcd", "abc", "",
         "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = RecordingDelegate();
        socket = std::make_unique<AsyncSocket>(&delegate, 0, network.factory());
        FakeSocketStream& fake = open();
        const auto buffer = std::make_shared<QByteArray>(c.before);
        c.queue(*socket, buffer);
        settle();
        fake.arrive(c.arrival);
        ASSERT_EQ(delegate.reads, QByteArrayList{c.delivered});
        EXPECT_EQ(*buffer, c.after);
        socket->readDataWithTimeout(-1, 2);
        settle();
        EXPECT_EQ(delegate.reads.value(1), c.left);
    }
}

TEST_F(AsyncSocketEngine, ReadsIntoACallersBufferBeyondItsEndAreRefused) {
    FakeSocketStream& fake = open();
    socket->readDataToLength(4, -1, std::make_shared<QByteArray>("ab"), 3, 1);
    socket->readDataWithTimeout(-1, nullptr, 1, 2);
    socket->readDataToData(terminator, -1, std::make_shared<QByteArray>(), 1, 3);
    EXPECT_TRUE(socket->canSafelySetDelegate());
    settle();
    fake.arrive("0123</ovk>");
    settle();
    EXPECT_TRUE(delegate.events.isEmpty());
}

TEST_F(AsyncSocketEngine, ProgressOfTheReadAndWriteInProgress) {
    qint64 tag = -1;
    quint64 done = 1;
    quint64 total = 1;
    EXPECT_TRUE(std::isnan(socket->progressOfReadReturningTag(&tag, &done, &total)));
    EXPECT_EQ(std::tuple(tag, done, total), std::tuple(0, 0u, 0u));
    EXPECT_TRUE(std::isnan(socket->progressOfWriteReturningTag(nullptr, nullptr, nullptr)));

    FakeSocketStream& fake = open();
    socket->readDataToLength(10, -1, 5);
    fake.writeRoom = 4096;
    socket->writeData(QByteArray(10000, 'w'), -1, 6);
    settle();
    fake.arrive("0123");
    EXPECT_FLOAT_EQ(socket->progressOfReadReturningTag(&tag, &done, &total), 0.4f);
    EXPECT_EQ(std::tuple(tag, done, total), std::tuple(5, 4u, 10u));
    EXPECT_FLOAT_EQ(socket->progressOfWriteReturningTag(&tag, &done, &total), 0.4096f);
    EXPECT_EQ(std::tuple(tag, done, total), std::tuple(6, 4096u, 10000u));
    fake.arrive("456789");

    // A read without a length is as far as it will get; a TLS start is no read.
    socket->readDataToData(terminator, -1, 7);
    settle();
    fake.arrive("<ovk>");
    EXPECT_FLOAT_EQ(socket->progressOfReadReturningTag(&tag, &done, &total), 1.0f);
    EXPECT_EQ(std::tuple(tag, done, total), std::tuple(7, 5u, 0u));
    fake.arrive("</ovk>");
    fake.makeWriteRoom(1 << 20);
    socket->startTLS();
    settle();
    EXPECT_TRUE(std::isnan(socket->progressOfReadReturningTag(&tag, &done, &total)));
    EXPECT_EQ(std::tuple(tag, done, total), std::tuple(0, 0u, 0u));
    EXPECT_TRUE(std::isnan(socket->progressOfWriteReturningTag(nullptr, nullptr, nullptr)));
}

TEST_F(AsyncSocketEngine, DescriptionTellsTheEndsQueuesPacketsAndStream) {
    EXPECT_EQ(
        socket->description(),
        QString::asprintf("<AsyncSocket %p local nowhere remote nowhere has queued 0 reads 0 writes, no "
                          "current read, no current write, read stream 0x0 not open, write stream "
                          "0x0 not open, not connected>",
                          static_cast<void*>(socket.get())));
    FakeSocketStream& fake = open();
    const void* stream = static_cast<SocketStream*>(&fake);
    socket->readDataToLength(10, -1, 1);
    socket->readDataToData(terminator, -1, 2);
    fake.writeRoom = 1000;
    socket->writeData(QByteArray(4000, 'w'), -1, 3);
    settle();
    fake.arrive("0123");
    socket->disconnectAfterWriting();
    EXPECT_EQ(
        socket->description(),
        QString::asprintf("<AsyncSocket %p local 127.0.0.1 50000 remote 127.0.0.1 5109 has queued 1 reads 0 "
                          "writes, currently read 4 bytes (40%% done), currently written 1000 (25%%), read "
                          "stream %p open, write stream %p open, will disconnect after writes>",
                          static_cast<void*>(socket.get()), stream, stream));
    socket->disconnectAfterReadingAndWriting();
    EXPECT_TRUE(socket->description().endsWith(", will disconnect after reads & writes>"));
}

TEST_F(AsyncSocketEngine, ConnectingThroughAnInterfaceAddressBindsTheLocalEnd) {
    const SocketAddress agent{QHostAddress("192.0.2.7"), 5109};
    const SocketAddress interface { QHostAddress("192.0.2.1"), 40000 };
    ASSERT_TRUE(socket->connectToAddress(agent.toData(), interface.toData(), 15));
    ASSERT_TRUE(network.stream->bound);
    EXPECT_EQ(network.stream->bound->host, interface.host);
    EXPECT_EQ(network.stream->bound->port, 40000);
    EXPECT_EQ(network.stream->address->host, agent.host);
    socket->disconnect();

    // Failures before the attempt is under way: an error, no callback, nothing left open.
    struct Case {
        const char* name;
        QByteArray interface;
        std::optional<StreamError> bindFailure;
        SocketError expected;
    };
    const Case cases[] = {
        {"an address of no family",
         QByteArray(16, ''),
         {},
         {SocketError::asyncSocketDomain, -1, "Interface address is not IPv4 or IPv6"}},
        {"the other family",
         SocketAddress{QHostAddress("::1"), 0}.toData(),
         {},
         {SocketError::posixDomain, EAFNOSUPPORT, strerror(EAFNOSUPPORT)}},
        {"an address not to be had",
         interface.toData(),
         StreamError{StreamError::Domain::Posix, EADDRNOTAVAIL, {}},
         {SocketError::posixDomain, EADDRNOTAVAIL, strerror(EADDRNOTAVAIL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncSocket failing(&delegate, 0, [&] {
            auto stream = network.factory()();
            static_cast<FakeSocketStream&>(*stream).bindFailure = c.bindFailure;
            return stream;
        });
        SocketError error;
        EXPECT_FALSE(failing.connectToAddress(agent.toData(), c.interface, 15, &error));
        EXPECT_EQ(std::tuple(error.domain, error.code, error.description),
                  std::tuple(c.expected.domain, c.expected.code, c.expected.description));
        EXPECT_TRUE(failing.isDisconnected());
    }
    settle();
    EXPECT_EQ(delegate.events, QStringList{"disconnect"}) << "only the first socket's own disconnect";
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
