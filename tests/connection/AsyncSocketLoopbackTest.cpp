// The socket over real TCP connections on 127.0.0.1 and ::1.
#include "LoopbackServer.h"
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "connection/AsyncSocket.h"
#include "connection/SocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Exercises one client socket against a real server in the same process: reads that end at a
// terminator or a length, large writes, timeouts, refusals, closes and destruction inside a
// callback. The fixture connects, and each test then queues reads or writes and waits for the
// event strings its delegate records. The first recorded event of a connected socket is its
// "connect", so many checks use mid(1) to skip it. Several tests wait for one event before sending
// more, because TCP may otherwise merge two sends into one arrival.
const QByteArray terminator = "</ovk>";

class AsyncSocketLoopback : public testing::Test {
protected:
    // Declared before the socket so that it is destroyed after it: the socket keeps a pointer to
    // this object.
    RecordingDelegate delegate;
    std::unique_ptr<AsyncSocket> socket = std::make_unique<AsyncSocket>(&delegate);

    // Connects to the server, by name for IPv4 and by socket address for IPv6.
    void connectTo(LoopbackServer& server) {
        // A failing ASSERT in this helper ends the helper alone, and the test that called it
        // carries on.
        ASSERT_TRUE(server.isListening());
        if (server.serverAddress().protocol() == QAbstractSocket::IPv4Protocol)
            ASSERT_TRUE(socket->connectToHost(server.serverAddress().toString(), server.port(), 5));
        else
            ASSERT_TRUE(
                socket->connectToAddress(SocketAddress{server.serverAddress(), server.port()}.toData(), 5));
        ASSERT_TRUE(server.waitForConnection());
        // Both ends are waited for. The server may have the connection before the client's
        // delegate has heard of it, and the tests rely on "connect" being recorded first.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.sawPrefix("connect "); }));
    }

    bool waitForEvent(const QString& event) {
        return TestSupport::waitUntil([&] { return delegate.saw(event); });
    }
};

// A listener whose accept queue is full: the kernel drops further connection requests unanswered.
class UnansweringListener {
public:
    UnansweringListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed structure leaves the port at 0, so bind() picks a free one and getsockname()
        // below reads it back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            // Non-blocking, because a connect() that goes unanswered once the queue is full would
            // otherwise hang the test here.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Lets the fillers' handshakes settle so that the queue is full before a test connects.
        // Nothing ever calls accept(), so it does not drain.
        TestSupport::spin(50);
    }
    ~UnansweringListener() {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[3] = {-1, -1, -1};
    quint16 m_port = 0;
};

TEST_F(AsyncSocketLoopback, TerminatorSplitAcrossTwoArrivalsCompletesOnce) {
    LoopbackServer server;
    connectTo(server);
    EXPECT_EQ(delegate.events.first(), "connect 127.0.0.1");
    socket->readDataToData(terminator, 5, 1);
    server.send("<ovk type=\"100\" protocol=\"3\"></o");
    // Seeing these 32 bytes reported proves that the first part was handled alone, with the
    // terminator cut after "</o". The remaining 3 bytes make the 35 of the full reply.
    ASSERT_TRUE(waitForEvent("partial 32"));
    server.send("vk>");
    ASSERT_TRUE(waitForEvent("read 1 35"));
    EXPECT_EQ(delegate.reads, (QByteArrayList{"<ovk type=\"100\" protocol=\"3\"></ovk>"}));
}

TEST_F(AsyncSocketLoopback, TwoRepliesInOneChunkOverIPv6) {
    LoopbackServer server(QHostAddress::LocalHostIPv6);
    connectTo(server);
    EXPECT_TRUE(socket->isIPv6());
    EXPECT_EQ(socket->connectedHost(), "::1");
    EXPECT_EQ(socket->connectedPort(), server.port());
    EXPECT_EQ(SocketAddress::fromData(socket->connectedAddress())->port, server.port());
    socket->readDataToData(terminator, 5, 1);
    server.send("<ovk type=\"101\"></ovk><ovk type=\"103\"></ovk>");
    // Both replies arrive as 44 bytes, and the read must stop behind the first terminator, at 22.
    ASSERT_TRUE(waitForEvent("read 1 22"));
    // The second reply waits in the socket: no new arrival is needed.
    socket->readDataToData(terminator, 5, 2);
    ASSERT_TRUE(waitForEvent("read 2 22"));
    EXPECT_EQ(delegate.reads, (QByteArrayList{"<ovk type=\"101\"></ovk>", "<ovk type=\"103\"></ovk>"}));
}

TEST_F(AsyncSocketLoopback, ReadByLengthInPieces) {
    LoopbackServer server;
    connectTo(server);
    socket->readDataToLength(10, 5, 1);
    server.send("0123");
    ASSERT_TRUE(waitForEvent("partial 4"));
    server.send("456789");
    // The final event counts the whole read, 4 + 6 = 10, and not just the last piece.
    ASSERT_TRUE(waitForEvent("read 1 10"));
    EXPECT_EQ(delegate.reads.value(0), "0123456789");
}

TEST_F(AsyncSocketLoopback, WriteLargerThanOnePieceArrivesWholeAndIsReportedOnce) {
    LoopbackServer server;
    connectTo(server);
    QByteArray request(300 * 1000, '\0');
    // The repeating alphabet makes a lost, doubled or swapped piece visible when the contents are
    // compared, unless its shift is a multiple of 26.
    for (qsizetype i = 0; i < request.size(); ++i)
        request[i] = char('a' + i % 26);
    socket->writeData(request, 5, 1);
    ASSERT_TRUE(server.waitForReceived(request.size()));
    ASSERT_TRUE(waitForEvent("wrote 1"));
    EXPECT_EQ(server.received, request);
    // The data goes out in several pieces, but the owner must hear of completion once for the
    // whole write.
    EXPECT_EQ(delegate.events.count("wrote 1"), 1);
}

TEST_F(AsyncSocketLoopback, HostThatDoesNotAnswerTimesOut) {
    UnansweringListener listener;
    ASSERT_TRUE(socket->connectToHost("127.0.0.1", listener.port(), 0.2));
    ASSERT_TRUE(waitForEvent("disconnect"));
    // The whole list is compared, which also shows that no "connect" was reported before the
    // timeout of 0.2 seconds.
    EXPECT_EQ(delegate.events, (QStringList{"will-disconnect AsyncSocketErrorDomain 2", "disconnect"}));
    EXPECT_EQ(delegate.error->description, "Attempt to connect to host timed out");
}

TEST_F(AsyncSocketLoopback, RefusedConnectionIsAPosixError) {
    quint16 closedPort = 0;
    {
        // The server picks a port and is destroyed at the end of this block, so connecting to that
        // port is refused.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    ASSERT_TRUE(socket->connectToHost("127.0.0.1", closedPort, 5));
    ASSERT_TRUE(waitForEvent("disconnect"));
    EXPECT_EQ(
        delegate.events,
        (QStringList{QString("will-disconnect NSPOSIXErrorDomain %1").arg(ECONNREFUSED), "disconnect"}));
}

TEST_F(AsyncSocketLoopback, PeerCloseAfterItsLastReplyIsACleanDisconnection) {
    LoopbackServer server;
    connectTo(server);
    server.send("<ovk type=\"104\"></ovk>");
    server.closeConnection();
    // Lets both the reply and the close arrive before any read is queued, so the socket must hand
    // over what is buffered before it reports the end.
    TestSupport::spin(50);
    // The reply sent before the close is still read.
    socket->readDataToData(terminator, 5, 1);
    ASSERT_TRUE(waitForEvent("disconnect"));
    EXPECT_EQ(delegate.events.mid(1), (QStringList{"read 1 22", "will-disconnect nil", "disconnect"}));
}

TEST_F(AsyncSocketLoopback, DisconnectGivesOnlyTheDisconnectCallback) {
    LoopbackServer server;
    connectTo(server);
    socket->readDataToData(terminator, 5, 1);
    socket->disconnect();
    // Checked without waiting: disconnect() calls the delegate before it returns, and the pending
    // read gets no event of its own.
    EXPECT_EQ(delegate.events.mid(1), (QStringList{"disconnect"}));
    EXPECT_TRUE(socket->isDisconnected());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return server.connection()->state() != QAbstractSocket::ConnectedState; }));
    // A late callback for the dropped read or for the closed connection would turn up during this
    // wait.
    TestSupport::spin(20);
    EXPECT_EQ(delegate.events.mid(1), (QStringList{"disconnect"}));
}

TEST_F(AsyncSocketLoopback, ReadLimitsEndTheConnection) {
    LoopbackServer server;
    connectTo(server);
    // The last argument caps the read at 1000 bytes. The 4000 bytes sent hold no terminator, so
    // the cap is passed and the connection ends with error 3.
    socket->readDataToData(terminator, 5, 1, 1000);
    server.send(QByteArray(4000, 'x'));
    ASSERT_TRUE(waitForEvent("disconnect"));
    EXPECT_TRUE(delegate.saw("will-disconnect AsyncSocketErrorDomain 3"));
    EXPECT_FALSE(delegate.sawPrefix("read "));

    // Assigning in place clears the recorded events but keeps the object's address, which the new
    // socket is given as its delegate.
    delegate = RecordingDelegate();
    socket = std::make_unique<AsyncSocket>(&delegate);
    LoopbackServer second;
    connectTo(second);
    // The server sends nothing here. The length asked for is itself one above the limit, and that
    // alone ends the connection.
    socket->readDataToLength(AsyncSocket::readLimit + 1, 5, 1);
    ASSERT_TRUE(waitForEvent("disconnect"));
    EXPECT_EQ(delegate.events.mid(1),
              (QStringList{"will-disconnect AsyncSocketErrorDomain 3", "disconnect"}));
}

TEST_F(AsyncSocketLoopback, OwnerMayDestroyTheSocketInsideItsReadCallback) {
    LoopbackServer server;
    connectTo(server);
    delegate.hook = [&](const QString& event, AsyncSocket*) {
        if (event.startsWith("read "))
            socket.reset();
    };
    socket->readDataToData(terminator, 5, 1);
    // Both replies, 12 bytes each, come in one chunk, so the second read could complete straight
    // after the first. Since the first callback destroys the socket, "read 2" must never be
    // recorded.
    socket->readDataToData(terminator, 5, 2);
    server.send("<ovk/></ovk><ovk/></ovk>");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !socket; }));
    TestSupport::spin(50);
    EXPECT_EQ(delegate.events.mid(1), (QStringList{"read 1 12"}));
}

} // namespace
