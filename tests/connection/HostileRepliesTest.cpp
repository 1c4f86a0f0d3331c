// Replies of a broken or hostile agent over a fake stream: headers out of place, nesting without end, and a
// first data set that cannot be read.
#include "ProtocolFixture.h"
#include "QtPrinting.h"
#include "connection/DeviceLog.h"
#include "connection/VNKDeviceLogger.h"
#include "simulator/ReplyFraming.h"

#include <QPlainTextEdit>

namespace {

class HostileReplies : public ProtocolFixture {
protected:
    void makeQuietServer(bool sslBypass = false) {
        makeServer(manualSettings("127.0.0.1", 5109, sslBypass));
        // No fetch of the schedule's own comes between the test's requests.
        ConnectionTimings timings;
        timings.firstFetchDelay = timings.collectorCheck = std::chrono::hours(1);
        server->setTimings(timings);
    }

    // Connected, with a history fetch in flight.
    void fetching() {
        connectFully();
        connection().fetchHistory();
        settle();
    }

    static QByteArray framed(const QByteArray& document) { return header(document.size()) + document; }

    static QByteArray nested(int depth) {
        return QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth);
    }

    // A body of 16 MiB, nearly all of it names that never repeat.
    static QByteArray distinctNames(bool attributes) {
        return ReplyFraming::withDistinctNames(body(loadStat(100)), attributes, 16 << 20);
    }

    // Server details that, obeyed, would ask for a passcode and clear the live samples.
    static QByteArray passcodeDetails() {
        return details("auth=\"1\"").replace("session=\"5\"", "session=\"6\"");
    }
};

const QByteArray hello = "<ovk type=\"100\" protocol=\"1\"></ovk>";

// A header that the status does not wait for, or that is not a reply's root, changes nothing: not the
// status, not the phase timer, not the session, and it sends no request. Each attempt logs the first one.
TEST_F(HostileReplies, HeadersCountOnlyAsARepliesRootInTheStateThatWaitsForThem) {
    struct Case {
        const char* name;
        std::function<void()> reach;
        QByteArray reply;
    };
    const auto welcomeAwaited = [this] { open(); };
    const auto verdictAwaited = [this] {
        open();
        reply(hello);
        reply(details("auth=\"1\""));
        server->sendPasscode("12345");
        settle();
    };
    const auto connected = [this] { fetching(); };
    const Case cases[] = {
        {"server details before the welcome", welcomeAwaited, passcodeDetails()},
        {"a body announced instead of the welcome", welcomeAwaited, header(16)},
        {"server details instead of the passcode's verdict", verdictAwaited, passcodeDetails()},
        {"a welcome instead of the passcode's verdict", verdictAwaited, hello},
        {"server details answering a fetch", connected, passcodeDetails()},
        {"a welcome answering a fetch", connected, hello},
        {"a passcode verdict answering a fetch", connected, "<ovk type=\"102\"></ovk>"},
        {"server details with a type of 64 KiB answering a fetch", connected,
         "<ovk type=\"101" + QByteArray(64 << 10, '1') + "\" auth=\"1\"></ovk>"},
        {"server details as the root of a body", connected, framed(passcodeDetails())},
        {"server details inside a body", connected, framed(body(passcodeDetails()))},
        {"server details two levels down in a body", connected,
         framed(body("<x>" + passcodeDetails() + "</x>"))},
        {"a thousand welcomes in a body", connected, framed(body(hello.repeated(1000)))},
        {"a body announced inside a body", connected, framed(body(header(16)))},
    };
    VNKDeviceLogger& log = VNKDeviceLogger::sharedLogger();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeQuietServer();
        manager.events.clear();
        test.reach();
        newRequests();
        const qint64 status = server->connectionStatus;
        const bool phaseTimer = server->phaseTimerActive();
        const double session = connection().serverSession();
        const QStringList events = manager.events;

        reply(test.reply);
        EXPECT_EQ(server->connectionStatus, status);
        EXPECT_EQ(server->phaseTimerActive(), phaseTimer);
        EXPECT_EQ(connection().serverSession(), session);
        EXPECT_EQ(manager.events, events);
        EXPECT_TRUE(newRequests().isEmpty());
        EXPECT_TRUE(connection().isConnected());
        if (status == 10) {
            EXPECT_EQ(server->statCollectors().at("load")->sampleAtIndex(0, 0).sampleID, 100);
            EXPECT_TRUE(connection().queue().empty()) << "the reply was read and the queue moved on";
        }
    }
    settle();
    const QStringList lines = log.textView()->toPlainText().split('\n').filter("ignored a header");
    EXPECT_EQ(lines.size(), qsizetype(std::size(cases))) << "one line for each attempt";
    for (const QString& line : lines)
        EXPECT_LT(line.size(), maximumLogLineLength);
}

TEST_F(HostileReplies, NestingWithoutEndStopsOnlyThatReply) {
    makeQuietServer();
    fetching();
    reply(framed(body(loadStat(200, "1") + nested(100000) + loadStat(300, "2"))));
    StatCollector* load = server->statCollectors().at("load").get();
    EXPECT_EQ(load->sampleAtIndex(0, 1).sampleID, 200) << "what came before the fault is kept";
    EXPECT_EQ(load->sampleAtIndex(0, 2).sampleID, 0);
    EXPECT_EQ(server->connectionStatus, 10);
    EXPECT_TRUE(connection().queue().empty());

    connection().fetchHistory();
    settle();
    reply(framed(body(loadStat(201, "1"))));
    EXPECT_EQ(load->sampleAtIndex(0, 1).sampleID, 201);
}

// Without its first data set a session has nothing to ask for: one that cannot be read ends the attempt
// with an error, which the reconnection rule then acts on.
TEST_F(HostileReplies, FirstDataThatCannotBeReadEndsTheAttemptWithAnError) {
    struct Case {
        const char* name;
        int protocol;
        QByteArray reply;
    };
    const QByteArray whole = body(loadStat(100));
    const QByteArray bomb = zlibCompress(QByteArray(RemoteConnection::replyLimit + 1, '\0'));
    const QByteArray garbage = "not deflate data at all \x01\x02\x03";
    // Parsed over several passes of the event loop.
    const QByteArray large = body(loadStat(100) + QByteArray(2 * 1024 * 1024, ' '));
    const QByteArray largeCut = zlibCompress(large).chopped(8);
    const Case cases[] = {
        {"does not inflate", 3, header(garbage.size(), true) + garbage},
        {"inflates past the limit", 3, header(bomb.size(), true) + bomb},
        {"breaks off", 3, framed(whole.left(whole.size() - 10) + "<<")},
        {"breaks off late", 3, framed(large.left(large.size() - 10) + "<<")},
        {"cut short late", 3, header(largeCut.size(), true) + largeCut},
        {"nests too deep", 3, framed(body(loadStat(100) + nested(XmlEventParser::maximumDepth)))},
        {"holds a token too long", 3,
         framed(
             body(loadStat(100) + "<!--" + QByteArray(2 * XmlEventParser::maximumTokenBytes, ' ') + "-->"))},
        {"holds elements of names without end", 3, framed(distinctNames(false))},
        {"holds attributes of names without end", 3, framed(distinctNames(true))},
        {"holds no statistics", 3, framed(body(""))},
        {"breaks off, inline from an agent of protocol 1", 1, whole.left(whole.size() - 10) + "<</ovk>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeQuietServer();
        manager.events.clear();
        open();
        reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
        reply(details().replace("protocol=\"3\"", "protocol=\"" + QByteArray::number(test.protocol) + "\""));
        reply(test.reply);
        const qint64 lostAt = test.protocol == 1 ? 7 : 8;
        EXPECT_EQ(manager.events.last(), QString("disconnected error status %1").arg(lostAt));
        EXPECT_FALSE(manager.saw("didConnect"));
        ASSERT_TRUE(manager.lastError.has_value());
        EXPECT_EQ(manager.lastError->domain, RemoteConnection::protocolErrorDomain);
        EXPECT_EQ(manager.lastError->code, RemoteConnection::UnreadableFirstData);
        EXPECT_EQ(server->connectionStatus, 0);
        EXPECT_FALSE(connection().isConnected());
        EXPECT_FALSE(connection().timersActive());
        EXPECT_FALSE(server->phaseTimerActive());
        EXPECT_TRUE(server->statCollectors().empty());
    }
}

} // namespace
