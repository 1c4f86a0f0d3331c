// The stream of real connections over loopback: what a peer sends while no read asks for it, its end (also
// where a write finds it gone first), and a host name that stands for several addresses.
#include "connection/OpenSslSocketStream.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QHostInfo>

#include <functional>
#include <gtest/gtest.h>

namespace {

using Event = SocketStream::Event;
using Security = LoopbackServer::Security;

class Client {
public:
    Client() {
        stream->setEventHandler([this](Event event) { events.append(event); });
    }

    // Open (and secured at both ends, against a TLS server) and ready to write. The server's end finishes
    // after the client's: a close asked of it before then would never come, nor what it sent.
    bool openTo(LoopbackServer& server, Security security) {
        stream->openToAddress({server.serverAddress(), server.port()});
        if (!TestSupport::waitUntil([&] { return events.contains(Event::Opened); }) ||
            !server.waitForConnection())
            return false;
        if (security == Security::Plain)
            return true;
        return stream->startTls({}) && TestSupport::waitUntil([&] {
                   return stream->canAcceptBytes() && server.connection()->isEncrypted();
               });
    }

    // Reads until the end, waiting for the stream between reads.
    QByteArray readToEnd() { return readUntil(-1); }

    // Reads as a reader that is told of bytes does: while the stream has some, else waiting for its next
    // event. Until the length (none: the end) or a failure.
    QByteArray readUntil(qsizetype length) {
        QByteArray all;
        char buffer[4096];
        while ((length < 0 || all.size() < length) && !events.contains(Event::EndEncountered) &&
               !events.contains(Event::ErrorOccurred)) {
            const qint64 count = stream->hasBytesAvailable() ? stream->read(buffer, sizeof buffer) : 0;
            if (count < 0)
                break;
            if (count > 0) {
                all.append(buffer, count);
                continue;
            }
            const qsizetype seen = events.size();
            if (!TestSupport::waitUntil([&] { return events.size() > seen; }))
                break;
        }
        return all;
    }

    std::unique_ptr<SocketStream> stream = OpenSslSocketStream::make();
    QList<Event> events;
};

// Runs the case on a connection open to a fresh server, plain and then with TLS.
void onEachSecurity(const std::function<void(LoopbackServer& server, Client& client)>& runCase) {
    for (const Security security : {Security::Plain, Security::Tls}) {
        SCOPED_TRACE(security == Security::Tls ? "TLS" : "plain");
        LoopbackServer server(QHostAddress::LocalHost, security);
        Client client;
        ASSERT_TRUE(client.openTo(server, security));
        runCase(server, client);
    }
}

// Numbered lines, so that a byte out of place shows.
QByteArray numberedLines(qsizetype size) {
    QByteArray lines;
    for (int line = 0; lines.size() < size; ++line)
        lines += QByteArray::number(line) + '\n';
    return lines;
}

TEST(OpenSslSocketStream, PeerThatClosesWhileNoReadAsksIsSeenToEnd) {
    onEachSecurity([&](LoopbackServer& server, Client& client) {
        server.closeConnection();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return client.events.contains(Event::EndEncountered); }));
        EXPECT_FALSE(client.events.contains(Event::ErrorOccurred));
        EXPECT_EQ(client.stream->status(), SocketStream::Status::AtEnd);
    });
}

TEST(OpenSslSocketStream, BytesSentWhileNoReadAsksWaitInOrderWithoutKeepingTheLoopBusy) {
    const QByteArray sent = numberedLines(1024 * 1024);
    onEachSecurity([&](LoopbackServer& server, Client& client) {
        server.send(sent);
        server.closeConnection();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return client.events.contains(Event::HasBytesAvailable); }));
        // Nobody reads for a while: the stream keeps a bounded part and stops watching, rather than telling
        // of the same bytes at every pass of the loop.
        TestSupport::spin(300);
        EXPECT_LT(client.events.count(Event::HasBytesAvailable), 10);
        EXPECT_FALSE(client.events.contains(Event::EndEncountered));
        EXPECT_EQ(client.readToEnd(), sent);
        EXPECT_EQ(client.events.count(Event::EndEncountered), 1);
        EXPECT_FALSE(client.events.contains(Event::ErrorOccurred));
    });
}

TEST(OpenSslSocketStream, BurstBehindHeldBytesIsReadWholeWhileThePeerWaits) {
    const QByteArray first(100, 'a');
    const QByteArray held(100, 'b');
    // One TLS record, more than the hold has room for beside the bytes held: the rest of the record stays
    // decrypted in the TLS library, with nothing more in the socket to tell of it.
    const QByteArray burst(16 * 1024, 'c');
    onEachSecurity([&](LoopbackServer& server, Client& client) {
        // Read until the stream has nothing more: what follows is news of the socket alone.
        server.send(first);
        ASSERT_EQ(client.readUntil(first.size()), first);
        char spare[64];
        while (client.stream->hasBytesAvailable())
            ASSERT_EQ(client.stream->read(spare, sizeof spare), 0);
        // Not read: told of on arrival, then held on the next pass.
        const qsizetype told = client.events.count(Event::HasBytesAvailable);
        server.send(held);
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return client.events.count(Event::HasBytesAvailable) >= told + 2; }));
        server.send(burst);
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return client.events.count(Event::HasBytesAvailable) >= told + 3; }));
        const QByteArray read = client.readUntil(held.size() + burst.size());
        EXPECT_EQ(read.size(), held.size() + burst.size());
        EXPECT_TRUE(read == held + burst);
        EXPECT_FALSE(client.events.contains(Event::ErrorOccurred));
    });
}

TEST(OpenSslSocketStream, ReplyOfAPeerGoneIsReadWholeAfterAWriteFindsItGone) {
    // More than the hold takes, so that most of it is still in the socket when the write fails.
    const QByteArray reply = numberedLines(64 * 1024);
    onEachSecurity([&](LoopbackServer& server, Client& client) {
        server.send(reply);
        server.closeConnection();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return server.connection()->state() == QAbstractSocket::UnconnectedState; }));
        // The first write draws the closed peer's reset, a later one finds the connection broken.
        qint64 written = 0;
        do
            written = client.stream->write("request", 7);
        while (written > 0);
        EXPECT_EQ(written, 0);
        const QByteArray read = client.readToEnd();
        EXPECT_EQ(read.size(), reply.size());
        EXPECT_TRUE(read == reply);
        EXPECT_EQ(client.events.count(Event::EndEncountered), 1);
        EXPECT_FALSE(client.events.contains(Event::ErrorOccurred));
    });
}

TEST(OpenSslSocketStream, HostNameOpensOnWhicheverOfItsAddressesListens) {
    // Where the name stands for both loopback addresses, the one that does not listen refuses and the
    // other is tried.
    const QList<QHostAddress> addresses = QHostInfo::fromName("localhost").addresses();
    ASSERT_FALSE(addresses.isEmpty());
    for (const QHostAddress& listening : addresses) {
        SCOPED_TRACE(listening.toString().toStdString());
        LoopbackServer server(listening);
        Client client;
        client.stream->openToHost("localhost", server.port());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !client.events.isEmpty(); }));
        EXPECT_EQ(client.events.first(), Event::Opened);
        EXPECT_EQ(client.stream->peer().host, listening);
        EXPECT_EQ(client.stream->peer().port, server.port());
    }
}

} // namespace
