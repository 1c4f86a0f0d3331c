// Listening and accepting, with the socket on both ends of real connections on 127.0.0.1 and ::1.
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "connection/AsyncSocket.h"
#include "connection/AsyncSocketException.h"
#include "connection/SocketAddress.h"

#include <QTcpServer>

#include <cerrno>
#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// Runs listener, client and accepted socket against each other in one process and checks what each
// reports. A test starts listening on port 0, reads back the port the system chose, connects a
// client to it and waits until the recording delegates have seen the expected events. The delegate
// on the listening side also holds the accepted sockets in its accepted list, so a test reaches
// the serving end through it. Event strings such as "read 1 16" carry the tag and then the byte
// count.
const QByteArray terminator = "</ovk>";

// A port that nothing listens on just now.
quint16 freePort(const QHostAddress& host) {
    // Port 0 makes the system pick a port. The probe closes when the function returns, which
    // leaves that number for the caller to bind, and having carried no connection it leaves none
    // lingering on the port.
    QTcpServer probe;
    probe.listen(host, 0);
    return probe.serverPort();
}

TEST(AsyncSocketListen, AcceptedConnectionIsASocketOfItsOwnOnEitherFamily) {
    for (const QHostAddress& loopback :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        const QString host = loopback.toString();
        SCOPED_TRACE(host.toStdString());
        const bool v4 = loopback.protocol() == QAbstractSocket::IPv4Protocol;
        // Locals are destroyed in reverse order, so delegates declared ahead of the sockets
        // outlive the sockets that point to them.
        RecordingDelegate serverSide;
        RecordingDelegate clientSide;
        AsyncSocket listener(&serverSide);
        ASSERT_TRUE(listener.acceptOnInterface(host, 0));
        const quint16 port = listener.localPort();
        EXPECT_NE(port, 0);
        EXPECT_EQ(std::tuple(listener.isIPv4(), listener.isIPv6()), std::tuple(v4, !v4));
        EXPECT_EQ(v4 ? listener.localHost4() : listener.localHost6(), host);
        // An address given as a literal opens one family, so the accessor of the other family has
        // to give a null string.
        EXPECT_TRUE((v4 ? listener.localHost6() : listener.localHost4()).isNull());
        EXPECT_EQ(v4 ? listener.localPort4() : listener.localPort6(), port);
        EXPECT_EQ(SocketAddress::fromData(listener.localAddress())->port, port);
        EXPECT_FALSE(listener.isConnected());
        EXPECT_FALSE(listener.isDisconnected());
        EXPECT_TRUE(listener.connectedHost().isNull());

        // The client connects from a port of its choosing.
        AsyncSocket client(&clientSide);
        const quint16 clientPort = freePort(loopback);
        ASSERT_TRUE(client.connectToAddress(SocketAddress{loopback, port}.toData(),
                                            SocketAddress{loopback, clientPort}.toData(), 5));
        ASSERT_TRUE(waitUntil(
            [&] { return serverSide.saw("connect " + host) && clientSide.saw("connect " + host); }));
        // This has to be an ASSERT, because the next line indexes the list.
        ASSERT_EQ(serverSide.accepted.size(), 1u);
        AsyncSocket& served = *serverSide.accepted[0];
        EXPECT_EQ(serverSide.events.first(), "accept");
        EXPECT_EQ(client.localPort(), clientPort);
        EXPECT_EQ(served.connectedPort(), clientPort);
        EXPECT_EQ(served.localPort(), port);
        EXPECT_EQ(v4 ? client.connectedHost4() : client.connectedHost6(), host);
        EXPECT_TRUE((v4 ? client.connectedHost6() : client.connectedHost4()).isNull());
        EXPECT_EQ(v4 ? client.connectedPort4() : client.connectedPort6(), port);
        EXPECT_EQ(v4 ? client.connectedPort6() : client.connectedPort4(), 0);
        EXPECT_EQ(v4 ? served.localPort4() : served.localPort6(), port);
        const QString description = served.description();
        // The first arg() fills both %1 places with the host. The space after %3 makes the match
        // cover the whole port: without it an expected 5123 would also match 51234.
        EXPECT_TRUE(
            description.contains(QString(" local %1 %2 remote %1 %3 ").arg(host).arg(port).arg(clientPort)))
            << description.toStdString();
        EXPECT_TRUE(description.contains(" open, write stream ")) << description.toStdString();
        EXPECT_FALSE(description.contains("not connected")) << description.toStdString();

        served.readDataToData(terminator, 5, 1);
        client.writeData("<ovk>hello</ovk>", 5, 2);
        // The reply is to land behind the six bytes already in this buffer, hence offset 6 in the
        // read below. Five bytes arrive, so the buffer ends with 11, while the event reports the 5
        // that were read.
        const auto buffer = std::make_shared<QByteArray>("reply:");
        client.readDataToLength(5, 5, buffer, 6, 3);
        served.writeData("12345", 5, 4);
        // The request is 5 + 5 + 6 = 16 bytes with its terminator, which counts as part of the
        // data read.
        ASSERT_TRUE(waitUntil([&] { return clientSide.saw("read 3 5") && serverSide.saw("read 1 16"); }));
        EXPECT_EQ(serverSide.reads, QByteArrayList{"<ovk>hello</ovk>"});
        EXPECT_EQ(*buffer, "reply:12345");
    }
}

TEST(AsyncSocketListen, LocalhostListensOnBothFamiliesWithOnePort) {
    RecordingDelegate serverSide;
    AsyncSocket listener(&serverSide);
    ASSERT_TRUE(listener.acceptOnInterface("localhost", 0));
    const quint16 port = listener.localPort4();
    EXPECT_TRUE(listener.isIPv4());
    EXPECT_TRUE(listener.isIPv6());
    // Port 0 was asked for once, yet both families must end up on the same number, since a client
    // is given one port for either.
    EXPECT_EQ(listener.localPort6(), port);
    // With both families open, the accessor that names no family answers with the IPv4 address.
    EXPECT_EQ(std::tuple(listener.localHost(), listener.localHost4(), listener.localHost6()),
              std::tuple(QString("127.0.0.1"), QString("127.0.0.1"), QString("::1")));
    EXPECT_EQ(listener.description(),
              QString::asprintf("<AsyncSocket %p local 127.0.0.1/::1 %u remote nowhere has queued 0 reads 0 "
                                "writes, no current read, no current write, read stream 0x0 not open, write "
                                "stream 0x0 not open, not connected>",
                                static_cast<void*>(&listener), port));

    RecordingDelegate clientSide;
    AsyncSocket overIPv4(&clientSide);
    AsyncSocket overIPv6(&clientSide);
    ASSERT_TRUE(overIPv4.connectToHost("127.0.0.1", port, 5));
    ASSERT_TRUE(overIPv6.connectToAddress(SocketAddress{QHostAddress("::1"), port}.toData(), 5));
    ASSERT_TRUE(waitUntil([&] { return serverSide.events.filter("connect ").size() == 2; }));
    QStringList peers;
    for (const auto& served : serverSide.accepted)
        peers.append(served->connectedHost());
    peers.sort();
    EXPECT_EQ(peers, QStringList({"127.0.0.1", "::1"}));

    // Closed, it listens no more; what it accepted stays.
    listener.disconnect();
    EXPECT_TRUE(listener.isDisconnected());
    EXPECT_EQ(serverSide.events.last(), "disconnect");
    RecordingDelegate lateSide;
    AsyncSocket late(&lateSide);
    // The call still returns true, since it merely starts the attempt. The refusal arrives later
    // through the delegate.
    ASSERT_TRUE(late.connectToHost("127.0.0.1", port, 5));
    ASSERT_TRUE(waitUntil([&] { return lateSide.saw("disconnect"); }));
    EXPECT_EQ(lateSide.events.first(), QString("will-disconnect NSPOSIXErrorDomain %1").arg(ECONNREFUSED));
    EXPECT_TRUE(serverSide.accepted[0]->isConnected());
}

// When kept is false the delegate does not hold the accepted socket. When it is true the socket is
// held, but the delegate turns the connection down. The client sees the same clean close either
// way.
TEST(AsyncSocketListen, ConnectionThatIsNotKeptOrNotWantedIsClosed) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept but refused" : "not kept");
        RecordingDelegate serverSide;
        serverSide.keepAccepted = kept;
        serverSide.allowConnect = !kept;
        AsyncSocket listener(&serverSide);
        ASSERT_TRUE(listener.acceptOnInterface("127.0.0.1", 0));
        RecordingDelegate clientSide;
        AsyncSocket client(&clientSide);
        ASSERT_TRUE(client.connectToHost("127.0.0.1", listener.localPort(), 5));
        client.readDataToData(terminator, 5, 1);
        ASSERT_TRUE(waitUntil([&] { return clientSide.saw("disconnect"); }));
        // Comparing the last two events leaves open what the client saw before the close.
        EXPECT_EQ(clientSide.events.mid(clientSide.events.size() - 2),
                  (QStringList{"will-disconnect nil", "disconnect"}));
        // A refused socket closes as a started one: its delegate hears of it.
        EXPECT_EQ(serverSide.events, kept ? QStringList({"accept", "disconnect"}) : QStringList{"accept"});
        EXPECT_FALSE(listener.isDisconnected());
    }
}

TEST(AsyncSocketListen, OwnerMayDestroyTheListenerWhenItAccepts) {
    RecordingDelegate serverSide;
    auto listener = std::make_unique<AsyncSocket>(&serverSide);
    ASSERT_TRUE(listener->acceptOnInterface("127.0.0.1", 0));
    // The accept event passes the listener itself as the socket, so the hook destroys the object
    // whose callback is still running. The listener must not touch its own members once that
    // callback returns.
    serverSide.hook = [&](const QString& event, AsyncSocket* socket) {
        if (event == "accept" && socket == listener.get())
            listener.reset();
    };
    RecordingDelegate clientSide;
    AsyncSocket client(&clientSide);
    ASSERT_TRUE(client.connectToHost("127.0.0.1", listener->localPort(), 5));
    ASSERT_TRUE(waitUntil([&] { return serverSide.saw("connect 127.0.0.1"); }));
    EXPECT_FALSE(listener);
    // Gives work that was still queued for the destroyed listener time to run, so that it would
    // show up here.
    TestSupport::spin(50);
    EXPECT_TRUE(serverSide.accepted.at(0)->isConnected()) << "what it accepted lives on";
}

// Misuse, such as having no delegate or starting a socket twice, throws and leaves the socket's
// state as it was. A failure of the system call comes back as false with a filled SocketError.
TEST(AsyncSocketListen, MisuseThrowsAndAFailedListenLeavesNothingOpen) {
    AsyncSocket orphan(nullptr);
    EXPECT_THROW(orphan.acceptOnPort(0), AsyncSocketException);
    EXPECT_TRUE(orphan.isDisconnected());

    RecordingDelegate delegate;
    AsyncSocket listener(&delegate);
    ASSERT_TRUE(listener.acceptOnInterface("::1", 0));
    EXPECT_THROW(listener.acceptOnInterface("::1", 0), AsyncSocketException);
    // The socket is already listening, so this throws on its state and port 1 is never tried.
    EXPECT_THROW(listener.connectToHost("127.0.0.1", 1), AsyncSocketException);
    EXPECT_EQ(listener.localHost(), "::1");

    AsyncSocket second(&delegate);
    SocketError error;
    // The port is held by the first listener. The error is the general one with code -1, not the
    // POSIX code for an address in use.
    EXPECT_FALSE(second.acceptOnInterface("::1", listener.localPort(), &error));
    EXPECT_EQ(
        std::tuple(error.domain, error.code, error.description),
        std::tuple(QString(SocketError::asyncSocketDomain), qint64(-1), QString("General CFSocket error")));
    EXPECT_TRUE(second.isDisconnected());
    // Neither the exceptions nor the failed listen may reach the delegate as well, or an owner
    // would handle one failure twice.
    EXPECT_TRUE(delegate.events.isEmpty());
}

} // namespace
