// TLS started in band over real loopback connections, against a server with a certificate of its own.
#include "LoopbackServer.h"
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "connection/AsyncSocket.h"

#include <gtest/gtest.h>

namespace {

// Starts TLS on a connection that is already open and checks the order and completeness of what
// follows. The fixture's hook runs inside the connect callback and queues the handshake, a hello
// and the read for its reply in one go, so the socket itself has to hold the write and the read
// back until the handshake is done. The server is either a TLS one, or a plain one that breaks off
// the handshake.
const QByteArray terminator = "</ovk>";

class AsyncSocketTls : public testing::Test {
protected:
    // Must stay ahead of the socket, whose initializer takes its address and which is destroyed
    // first.
    RecordingDelegate delegate;
    AsyncSocket socket{&delegate};

    // Connects and, as the protocol client does, starts TLS and queues the hello with its reply at once.
    void connectSecurely(LoopbackServer& server) {
        // Installed before connecting so that the connect event cannot be missed. It captures
        // nothing and works on the socket it is handed.
        delegate.hook = [](const QString& event, AsyncSocket* socket) {
            if (!event.startsWith("connect "))
                return;
            // The order matters: what is queued after this call travels encrypted, while a write
            // queued ahead of it would go out in the clear.
            socket->startTLS();
            socket->writeData("<ovk type=\"100\"/>", 5, 1);
            socket->readDataToData(terminator, 5, 1);
        };
        ASSERT_TRUE(socket.connectToHost("127.0.0.1", server.port(), 5));
        ASSERT_TRUE(server.waitForConnection());
    }

    bool waitForEvent(const QString& event) {
        return TestSupport::waitUntil([&] { return delegate.saw(event); });
    }
};

TEST_F(AsyncSocketTls, ReadQueuedBehindTheHandshakeCompletesOnlyAfterIt) {
    LoopbackServer server(QHostAddress::LocalHost, LoopbackServer::Security::Tls);
    connectSecurely(server);
    // Written before the handshake, the reply goes out as soon as the server's side is secure, possibly
    // before the client's is.
    server.send("<ovk type=\"100\" protocol=\"3\"></ovk>");
    ASSERT_TRUE(waitForEvent("read 1 35")) << delegate.events.join(", ").toStdString();
    // Exact order is required: "secure" comes before the write or the read may complete.
    EXPECT_EQ(delegate.events, (QStringList{"connect 127.0.0.1", "secure", "wrote 1", "read 1 35"}));
    // The hello is 17 bytes long.
    ASSERT_TRUE(server.waitForReceived(17));
    EXPECT_EQ(server.received, "<ovk type=\"100\"/>");
    EXPECT_TRUE(server.connection()->isEncrypted());
}

TEST_F(AsyncSocketTls, LargeBodyArrivesWholeOverTls) {
    LoopbackServer server(QHostAddress::LocalHost, LoopbackServer::Security::Tls);
    connectSecurely(server);
    ASSERT_TRUE(server.waitForReceived(17));
    QByteArray body(3 * 1024 * 1024, '\0');
    // Because 7 is odd, i * 7 % 256 runs through all 256 byte values before repeating, so zero
    // bytes and line ends are covered too.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 256);
    server.send("<ovk type=\"105\" length=\"3145728\"></ovk>" + body);
    // The header is 39 bytes, and the read must leave the body bytes that came with it for the
    // next read, which asks for 3 * 1024 * 1024 = 3145728.
    ASSERT_TRUE(waitForEvent("read 1 39"));
    socket.readDataToLength(quint64(body.size()), 5, 1);
    // Both reads use tag 1, so the number of finished reads tells them apart.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.reads.size() == 2; }));
    EXPECT_EQ(delegate.reads.value(1), body);
}

TEST_F(AsyncSocketTls, PeerCloseAfterHandshakeIsClean) {
    LoopbackServer server(QHostAddress::LocalHost, LoopbackServer::Security::Tls);
    connectSecurely(server);
    ASSERT_TRUE(waitForEvent("secure"));
    ASSERT_TRUE(server.waitForReceived(17));
    server.closeConnection();
    ASSERT_TRUE(waitForEvent("disconnect"));
    EXPECT_TRUE(delegate.saw("will-disconnect nil"));
}

TEST_F(AsyncSocketTls, PeerThatBreaksOffTheHandshakeGivesTheTlsAbort) {
    struct Case {
        const char* name;
        QByteArray answer; // sent to the client's hello before closing; empty: just close
    };
    const Case cases[] = {{"closes", {}}, {"answers in plain text", "<ovk type=\"100\"></ovk>\r\n\r\n"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the events, the error and the hook of the previous case, so a stale "disconnect"
        // cannot satisfy the wait below.
        delegate = RecordingDelegate();
        AsyncSocket client(&delegate);
        LoopbackServer server;
        delegate.hook = [](const QString& event, AsyncSocket* socket) {
            if (event.startsWith("connect "))
                socket->startTLS();
        };
        ASSERT_TRUE(client.connectToHost("127.0.0.1", server.port(), 5));
        // Once one byte has arrived the client has begun its handshake, so the close falls in the
        // middle of it and not before.
        ASSERT_TRUE(server.waitForReceived(1));
        if (!test.answer.isEmpty())
            server.send(test.answer);
        server.closeConnection();
        ASSERT_TRUE(waitForEvent("disconnect"));
        ASSERT_TRUE(delegate.error.has_value());
        // Both a bare close and an answer that is not TLS must be told apart from the clean close
        // after a handshake, which gives nil.
        EXPECT_TRUE(delegate.error->isTlsAbort()) << delegate.events.join(", ").toStdString();
        EXPECT_FALSE(delegate.saw("secure"));
    }
}

} // namespace
