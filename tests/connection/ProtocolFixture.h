/*
 * Connects a server through a fake stream, so a test decides when the stream opens and what bytes
 * arrive, with no socket. The helpers build on one another: open() completes the transport,
 * authorise() answers the hello and the details after it, and connectFully() adds the first data
 * set. A test calls the one that takes it as far as it needs, then goes on with reply() and reads
 * what the client wrote with newRequests().
 */
#pragma once

#include "FakeSocketStream.h"
#include "Requests.h"
#include "ServerDoubles.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

// A server whose connection runs over a fake stream that the test plays the agent on, reply by reply.
class ProtocolFixture : public testing::Test {
protected:
    UserDefaults defaults{TestSupport::freshFolder("protocol") + "/defaults.json"};
    RecordingManager manager{defaults};
    FakeNetwork network;
    std::unique_ptr<TestServer> server;

    void SetUp() override {
        defaults.setObject("client-identifier", "uuid");
        makeServer(manualSettings());
    }

    void makeServer(const QVariantMap& settings) {
        server = std::make_unique<TestServer>(settings, &manager);
        // Has to come before connect(), so that the connection takes its stream from the fake
        // network.
        server->connection()->setStreamFactory(network.factory());
    }

    RemoteConnectionOVS& connection() { return *server->connection(); }
    FakeSocketStream& stream() { return *network.stream; }

    // Several passes, because an event handled in one may queue another. It does not wait for
    // timers.
    static void settle() {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    }

    // Connects and completes TCP and, unless bypassed, TLS.
    void open() {
        server->state = ServerCore::Connecting;
        server->connect();
        stream().finishOpen();
        settle();
        if (!server->sslBypass()) {
            stream().finishTls();
            settle();
        }
    }

    void reply(const QByteArray& bytes) {
        stream().arrive(bytes);
        settle();
        // Handling may outlast the passes above, so a test can look at the result only once the
        // connection says that it is done.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !connection().handlingReply(); }));
    }

    // The requests written since the last call.
    QList<Request> newRequests() {
        // Reads the whole written text again and skips what was returned before: with 2 requests
        // seen and 3 now written, it returns the third.
        const QList<Request> all = readRequests(stream().written);
        const QList<Request> fresh = all.mid(m_seenRequests);
        m_seenRequests = all.size();
        return fresh;
    }

    // The default says that no passcode is needed. Passing other text replaces the auth attribute
    // too.
    static QByteArray details(const QByteArray& extra = "auth=\"0\"") {
        return "<ovk type=\"101\" protocol=\"3\" uuid=\"agent-uuid\" version=\"3.2\" build=\"310\" "
               "model=\"Macmini9,1\" os=\"14.1\" platform=\"2\" history=\"1\" session=\"5\" " +
               extra + "></ovk>";
    }

    static QByteArray loadStat(int id, const QByteArray& mode = "0") {
        const QByteArray sid = QByteArray::number(id);
        return "<stat type=\"load\" interval=\"" + mode + "\" samples=\"1\" id=\"" + sid +
               "\" session=\"9\"><s id=\"" + sid + "\" one=\"1.5\" fv=\"1.25\" ff=\"0.5\"/></stat>";
    }

    static QByteArray zlibCompress(const QByteArray& data) {
        // Starts as the largest size the result can take; compress() then sets it to the real one,
        // which the buffer is cut to.
        uLongf length = compressBound(uLong(data.size()));
        QByteArray out(qsizetype(length), '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                 uLong(data.size()));
        out.truncate(qsizetype(length));
        return out;
    }

    static QByteArray body(const QByteArray& stats) { return "<ovk type=\"104\">" + stats + "</ovk>"; }

    static QByteArray header(qint64 length, bool compressed = false) {
        return "<ovk type=\"105\" length=\"" + QByteArray::number(length) + "\"" +
               (compressed ? " c=\"1\"" : "") + "></ovk>";
    }

    // Hello and details answered without a passcode: the first fetch has been written.
    void authorise() {
        open();
        reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
        reply(details());
    }

    // Through the first data set to "Connected".
    void connectFully(const QByteArray& stats = loadStat(100)) {
        authorise();
        const QByteArray document = body(stats);
        // The header announces the exact byte count of the body, so the body is built first and
        // sent second.
        reply(header(document.size()));
        reply(document);
    }

private:
    qsizetype m_seenRequests = 0;
};
