// The protocol client over a fake stream: handshake, headers, statuses, framing, bodies and failures.
#include "ProtocolFixture.h"
#include "QtPrinting.h"
#include "collectors/CollectorRegistry.h"
#include "connection/SettingsValue.h"
#include "connection/VNKDeviceLogger.h"

#include <QPlainTextEdit>

namespace {

using ProtocolClient = ProtocolFixture;

TEST_F(ProtocolClient, HandshakeSendsHelloInsideTlsThenClientDetails) {
    // The stream is driven by hand: nothing opens and no handshake ends until the test says so,
    // which lets each status be checked between two steps.
    server->connect();
    EXPECT_EQ(server->connectionStatus, 1);
    EXPECT_EQ(stream().host, "127.0.0.1");
    stream().finishOpen();
    settle();
    EXPECT_EQ(server->connectionStatus, 2);
    ASSERT_TRUE(stream().tls.has_value());
    // TLS is requested without checking the certificate chain.
    EXPECT_FALSE(stream().tls->validatesCertificateChain);
    EXPECT_TRUE(server->phaseTimerActive()); // the TLS handshake is bounded
    EXPECT_TRUE(stream().written.isEmpty()) << "the hello waits for the handshake";
    stream().finishTls();
    settle();
    EXPECT_TRUE(server->phaseTimerActive()) << "the wait for the welcome is bounded";

    // The document and not a byte more: an agent reads the next request from the byte after the root.
    EXPECT_EQ(stream().written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<ovk type=\"100\" compression=\"1\" secure=\"1\" protocol=\"3\"/>");
    // newRequests() returns what was written since it was last called, so the hello counted here
    // is not counted again after the welcome.
    QList<Request> requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].attributes,
              (QList<std::pair<QString, QString>>{
                  {"type", "100"}, {"compression", "1"}, {"secure", "1"}, {"protocol", "3"}}));

    // The welcome does two things at once: it sets the protocol version and makes the client send
    // its own details as type 101.
    reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
    EXPECT_EQ(server->serverProtocolVersion, 3);
    requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    // The names are kept in written order, so this pins the order of the attributes as well as
    // their presence.
    EXPECT_EQ(requests[0].attributeNames(), (QStringList{"type", "uuid", "version", "name", "platform"}));
    EXPECT_EQ(requests[0].attribute("type"), "101");
    EXPECT_EQ(requests[0].attribute("uuid"), "client-identifier");
    EXPECT_EQ(requests[0].attribute("version"), "3.0");
    EXPECT_EQ(requests[0].attribute("platform"), "1");
    EXPECT_FALSE(requests[0].attribute("name").isEmpty());
}

TEST_F(ProtocolClient, BypassedTlsStillSaysSecureAndWaitsForTheWelcomeOnly) {
    // The third argument bypasses TLS. A new server replaces the fixture's, so this has to come
    // before connect().
    makeServer(manualSettings("127.0.0.1", 5109, true));
    server->connect();
    stream().finishOpen();
    settle();
    EXPECT_FALSE(stream().tls.has_value());
    EXPECT_TRUE(server->phaseTimerActive()) << "the wait for the welcome is bounded";
    // With no handshake to wait for, the hello is written as soon as the stream is open, and its
    // secure attribute is the same as over TLS.
    const QList<Request> requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].attribute("secure"), "1");
}

// The welcome names protocol 3 in every row, so an expected 2 or 0 shows that the details replace
// the welcome's value, even when they leave the attribute out.
TEST_F(ProtocolClient, ServerDetailsAreReadLeniently) {
    struct Case {
        const char* name;
        QByteArray attributes;
        qint64 protocol;
        // 7 means that the client went straight on to its first fetch, 3 that it waits for a
        // passcode.
        qint64 status; // after the status step
        qint64 passcodeType;
    };
    // Numbers are read from the front: " 2abc" skips the blank and stops at the a, giving 2, while
    // "x" gives 0 and so asks for no passcode. "4.7" loses its fraction and is then held at 3.
    const Case cases[] = {
        {"protocol above 3 is capped", "protocol=\"4.7\" auth=\"0\"", 3, 7, 0},
        {"protocol is truncated", "protocol=\"2.9\" auth=\"0\"", 2, 7, 0},
        {"digits passcode", "protocol=\"3\" auth=\"1\"", 3, 3, 0},
        {"password", "protocol=\"3\" auth=\"2\"", 3, 3, 1},
        {"junk numbers read as far as they go", "protocol=\" 2abc\" auth=\"x\"", 2, 7, 0},
        {"nothing at all", "", 0, 7, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each row gets a new server, so that no value left by the row before can satisfy a check.
        makeServer(manualSettings());
        open();
        reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
        reply("<ovk type=\"101\" " + test.attributes + " model=\"Macmini9,1\" build=\"12x\"></ovk>");
        EXPECT_EQ(server->serverProtocolVersion, test.protocol);
        EXPECT_EQ(server->connectionStatus, test.status);
        EXPECT_EQ(server->passcodeType, test.passcodeType);
        EXPECT_EQ(server->model, "Macmini9,1");
        // The build "12x" is read by the same rule as the other numbers and gives 12.
        EXPECT_EQ(server->serverSoftwareBuild, 12);
    }
}

TEST_F(ProtocolClient, LongDetailsAreCutToWhatTheSettingsKeepAndSaidOncePerServer) {
    // The model is kept in the settings: a million characters of it from each of a few agents made a file
    // that the next start set aside, with every server in it.
    const QString longModel = QString(1'000'000, 'M');
    // Both details are longer than the limit, so each attempt cuts two texts.
    const QByteArray attributes =
        "auth=\"0\" model=\"" + longModel.toUtf8() + "\" os=\"" + QByteArray(5000, 'o') + "\"";
    VNKDeviceLogger& log = VNKDeviceLogger::sharedLogger();
    // Counts the log lines that report a cut, by a piece of their wording; changing that wording
    // in the logger's message makes the count below fail.
    const auto cutLines = [&] {
        return log.textView()->toPlainText().split('\n').filter("characters; the first");
    };
    // The logger is shared by the whole process and may hold such lines already, so only the
    // difference counts.
    const qsizetype before = cutLines().size();
    // Both attempts use the same server object. Two texts cut twice make four cuts, yet the log
    // may grow by one line only.
    for (int attempt = 0; attempt < 2; ++attempt) {
        open();
        reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
        reply("<ovk type=\"101\" protocol=\"3\" " + attributes + "></ovk>");
        EXPECT_EQ(server->model, longModel.left(SettingsValue::maximumTextLength));
        EXPECT_EQ(server->serverOSVersion, QString(SettingsValue::maximumTextLength, 'o'));
        // Ends this attempt so that the same server can be opened again.
        server->cancel();
    }
    settle();
    EXPECT_EQ(cutLines().size(), before + 1);

    // A character of two halves is never cut between them.
    EXPECT_EQ(SettingsValue::keptText(QString(SettingsValue::maximumTextLength - 1, 'a') +
                                      QString::fromUtf8("\U0001F600")),
              QString(SettingsValue::maximumTextLength - 1, 'a'));
}

TEST_F(ProtocolClient, PasscodeRejectedThenAccepted) {
    open();
    reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
    // auth 1 asks for a passcode, so the client stops at status 3 and sends no fetch until one is
    // given.
    reply(details("auth=\"1\""));
    EXPECT_EQ(server->connectionStatus, 3);
    EXPECT_EQ(server->detailedStatusDescription(), "Waiting for authorzation");
    EXPECT_FALSE(server->phaseTimerActive()) << "no limit while the user types";
    EXPECT_EQ(manager.events, QStringList{"requestedAuthorization"});
    // Drops the hello and the client's details, so that the next count covers the passcode alone.
    newRequests();

    // Sending moves the status from 3 to 4 and starts the phase timer again, because it is now the
    // agent that has to answer.
    server->sendPasscode("1234");
    settle();
    EXPECT_EQ(server->connectionStatus, 4);
    EXPECT_TRUE(server->phaseTimerActive());
    QList<Request> requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].attributes,
              (QList<std::pair<QString, QString>>{{"type", "102"}, {"code", "1234"}}));

    // A reply of type 102 rejects the passcode. The connection stays open and returns to 3, where
    // another passcode can be sent.
    reply("<ovk type=\"102\"></ovk>");
    EXPECT_EQ(server->connectionStatus, 3);
    EXPECT_EQ(manager.events, (QStringList{"requestedAuthorization", "rejectedAuthorization"}));

    server->sendPasscode("4321");
    settle();
    // A reply of type 103 accepts the passcode, and the client asks for the first data without
    // being told to.
    reply("<ovk type=\"103\"></ovk>");
    EXPECT_EQ(server->connectionStatus, 7);
    EXPECT_EQ(manager.events.last(), "acceptedAuthorization");
    EXPECT_TRUE(server->phaseTimerActive()) << "the first data set is bounded";
    requests = newRequests();
    // The two are the second passcode and the first fetch that followed its acceptance.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].attribute("type"), "103");
}

TEST_F(ProtocolClient, FirstFetchListsEveryClassInOrder) {
    // Set before authorisation to show that the first fetch ignores it: both types are still
    // expected in the list.
    server->disabledTypes = {"cpu", "processes"};
    authorise();
    const QList<Request> requests = newRequests();
    ASSERT_EQ(requests.last().attribute("type"), "103");
    QStringList expected;
    for (const CollectorClass& c : CollectorRegistry::standard().classes())
        expected.append(c.statType);
    // The list is compared with one built from the same registry, so a class missing from the
    // registry would go unnoticed without this fixed count.
    EXPECT_EQ(expected.size(), 15);
    EXPECT_EQ(requests.last().childTypes, expected);
}

TEST_F(ProtocolClient, FirstDataSetMovesTheStatusAndReportsBoundedProgress) {
    authorise();
    EXPECT_EQ(server->connectionStatus, 7);
    const QByteArray document = body(loadStat(100));
    // The header in two pieces: its bytes count towards the progress as well.
    const QByteArray announcement = header(document.size());
    // Five bytes are not a complete header. The status may move to 8 only when the rest has
    // arrived and the length is known.
    reply(announcement.left(5));
    reply(announcement.mid(5));
    EXPECT_EQ(server->connectionStatus, 8);
    EXPECT_EQ(server->detailedStatusDescription(), "Reading first data");
    // With a header of H bytes and a body of N, H + N - 1 bytes have been counted by now. That is
    // more than N, so the fraction has to be held at 1.0.
    reply(document.left(document.size() - 1));
    EXPECT_EQ(server->connectionStatus, 8);
    EXPECT_EQ(manager.progress.last(), 1.0) << "more than the body's length has been counted";
    // The last byte completes the document, and only then is it filed and the server reported as
    // connected.
    reply(document.right(1));
    EXPECT_EQ(server->connectionStatus, 10);
    EXPECT_EQ(server->detailedStatusDescription(), "Connected");
    EXPECT_EQ(server->state, ServerCore::Connected);
    EXPECT_EQ(manager.events.last(), "didConnect");
    EXPECT_EQ(server->hooks.filter("gotFirstDataSet").size(), 1);
    EXPECT_FALSE(server->hooks.contains("gotPlatform")) << "never sent";
    ASSERT_FALSE(manager.progress.isEmpty());
    EXPECT_EQ(manager.progress.first(), 0.0);
    for (double fraction : manager.progress)
        EXPECT_LE(fraction, 1.0);
    // The limit on the first data set ends here, and the connection's own timers take over.
    EXPECT_FALSE(server->phaseTimerActive());
    EXPECT_TRUE(connection().timersActive());

    StatCollector* load = server->statCollectors().at("load").get();
    EXPECT_EQ(load->sampleAtIndex(0, 0).sampleID, 100);
    EXPECT_EQ(load->sampleAtIndex(0, 0).values[0], 1.5);
    // Filing a reply also sets when the collector is next due.
    EXPECT_GT(load->nextUpdate, 0);
}

TEST_F(ProtocolClient, ProtocolOneRepliesInlineAndSkipsReading) {
    // A connection of another protocol first: each connection's first fetch follows its own.
    authorise();
    ASSERT_TRUE(newRequests().last().childTypes.contains("serverinfo"));
    makeServer(manualSettings());
    open();
    reply("<ovk type=\"100\" protocol=\"1\"></ovk>");
    // The prepared details name protocol 3, which would override the welcome, so the version is
    // changed here too.
    reply(details("auth=\"0\"").replace("protocol=\"3\"", "protocol=\"1\""));
    EXPECT_EQ(server->connectionStatus, 7);
    const Request firstFetch = readRequests(stream().written).last();
    ASSERT_EQ(firstFetch.attribute("type"), "103");
    // One less than the 15 classes of the registry, serverinfo being the one left out.
    EXPECT_EQ(firstFetch.childTypes.size(), 14);
    EXPECT_FALSE(firstFetch.childTypes.contains("serverinfo")) << "unknown to the first protocol";
    // No header comes first: the body itself answers the fetch, so the status goes from 7 to 10
    // without passing 8, and no progress is reported.
    reply(body(loadStat(100)));
    EXPECT_EQ(server->connectionStatus, 10);
    EXPECT_TRUE(manager.progress.isEmpty());
}

TEST_F(ProtocolClient, BodyOfLengthZeroReadsNothingAndMovesOn) {
    connectFully();
    newRequests();
    // The first call is written at once and the second waits in the queue for its reply.
    connection().fetchHistory();
    connection().fetchHistory();
    settle();
    ASSERT_EQ(newRequests().size(), 1) << "one request in flight";
    reply(header(0));
    EXPECT_EQ(newRequests().size(), 1) << "the next request follows a header without body";
    // The request just written stays in the queue until it is answered, so one entry remains.
    EXPECT_EQ(connection().queue().size(), 1u);
}

TEST_F(ProtocolClient, CompressedBodiesInflateAndBadOnesAddNothing) {
    struct Case {
        const char* name;
        // Turns the plain body into the bytes that are sent.
        std::function<QByteArray(const QByteArray&)> encode;
        bool filed;
    };
    // The damaged row keeps the first 12 bytes of a real zlib stream and follows them with 20
    // letters, so the stream starts correctly and breaks later. The last row sends plain XML that
    // is announced as compressed.
    const Case cases[] = {
        {"zlib", zlibCompress, true},
        {"damaged", [](const QByteArray& d) { return zlibCompress(d).left(12) + QByteArray(20, 'x'); },
         false},
        {"not compressed at all", [](const QByteArray& d) { return d; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        connectFully();
        newRequests();
        connection().fetchHistory();
        settle();
        const QByteArray encoded = test.encode(body(loadStat(200, "1")));
        // The length announced is that of the encoded bytes, since it tells the client how much to
        // read before inflating.
        reply(header(encoded.size(), true));
        reply(encoded);
        StatCollector* load = server->statCollectors().at("load").get();
        // One comparison serves all rows: sample 200 must be there for the good body and absent
        // for the bad ones.
        EXPECT_EQ(load->sampleAtIndex(0, 1).sampleID == 200, test.filed);
        EXPECT_EQ(server->connectionStatus, 10);
        EXPECT_TRUE(connection().queue().empty()) << "the queue moves on either way";
    }
}

TEST_F(ProtocolClient, AnnouncedLengthOutsideTheLimitIsAProtocolError) {
    // -1 and replyLimit + 1 lie just outside the two ends of the range; the third value is the
    // lowest of a signed 32-bit integer.
    const QByteArray lengths[] = {"-1", "-2147483648", QByteArray::number(RemoteConnection::replyLimit + 1)};
    for (const QByteArray& length : lengths) {
        SCOPED_TRACE(length.toStdString());
        makeServer(manualSettings());
        // The manager outlives the servers made here, so the events of the row before have to go.
        manager.events.clear();
        connectFully();
        connection().fetchHistory();
        settle();
        reply("<ovk type=\"105\" length=\"" + length + "\"></ovk>");
        // The event carries the status at the moment of the failure, 10, although the server is
        // back at 0 once it is over.
        EXPECT_EQ(manager.events.last(), "disconnected error status 10");
        ASSERT_TRUE(manager.lastError.has_value());
        EXPECT_EQ(manager.lastError->domain, RemoteConnection::protocolErrorDomain);
        EXPECT_EQ(manager.lastError->code, RemoteConnection::InvalidLength);
        EXPECT_EQ(server->connectionStatus, 0);
        EXPECT_FALSE(connection().isConnected());
        EXPECT_FALSE(connection().timersActive());
        EXPECT_TRUE(server->statCollectors().empty()) << "the manager's cleanup ran";
    }
}

TEST_F(ProtocolClient, HeaderWithoutTypeStallsOnlyWhereAPhaseTimerRuns) {
    authorise();
    // While the first data is awaited, a header without a type raises no error. The status becomes
    // 11 and the running phase timer is what bounds the wait.
    reply("<ovk length=\"5\"></ovk>");
    EXPECT_EQ(server->connectionStatus, 11);
    EXPECT_EQ(server->detailedStatusDescription(), "Unknown state");
    EXPECT_TRUE(server->phaseTimerActive()) << "the first-data phase ends it";

    // Once connected, no phase timer runs to end such a wait, so the same fault has to fail the
    // connection at once with MissingType.
    makeServer(manualSettings());
    connectFully();
    connection().fetchHistory();
    settle();
    reply("<ovk></ovk>");
    ASSERT_TRUE(manager.lastError.has_value());
    EXPECT_EQ(manager.lastError->code, RemoteConnection::MissingType);
    EXPECT_EQ(server->connectionStatus, 0);
}

// The session of the server details is compared with the one of the connection before: the details come
// once per attempt, so the collectors that a new attempt still holds are those the comparison clears.
TEST_F(ProtocolClient, SessionChangeClearsLiveStorageOnly) {
    // Reconnects the same server instead of making a new one, because its collectors must survive
    // for their samples to be compared. The prepared details carry session 5, which is replaced by
    // the one wanted.
    const auto reconnectWithSession = [this](const QByteArray& session) {
        server->disconnect();
        open();
        reply("<ovk type=\"100\" protocol=\"3\"></ovk>");
        reply(details().replace("session=\"5\"", "session=\"" + session + "\""));
    };
    // The second sample is filed under "1" and read back with 1 as the second argument of
    // sampleAtIndex; the first goes to 0, the live storage.
    connectFully(loadStat(100) + loadStat(50, "1"));
    StatCollector* load = server->statCollectors().at("load").get();
    ASSERT_EQ(load->sampleAtIndex(0, 0).sampleID, 100);
    reconnectWithSession("5");
    EXPECT_EQ(load->sampleAtIndex(0, 0).sampleID, 100) << "the same session clears nothing";
    reconnectWithSession("6");
    // An emptied place reads as sample 0, while the sample under 1 survives the change of session.
    EXPECT_EQ(load->sampleAtIndex(0, 0).sampleID, 0);
    EXPECT_EQ(load->sampleAtIndex(0, 1).sampleID, 50);
    EXPECT_EQ(connection().serverSession(), 6);
}

// What filing a reply marks on its collectors lasts until the next read, whichever collectors that one
// names; items that a live reply leaves out go, from a collector made by the reply as from an older one.
TEST_F(ProtocolClient, ReplyMarksLastUntilTheNextRead) {
    // Builds a network stat with one item for each interface named, so that leaving a name out
    // stands for an interface that has gone.
    const auto network = [](const QStringList& interfaces) {
        QByteArray items;
        for (const QString& name : interfaces)
            items += "<item uuid=\"" + name.toUtf8() + "\" samples=\"1\"><s id=\"7\" d=\"1\"/></item>";
        return "<stat type=\"network\" interval=\"0\" session=\"9\">" + items + "</stat>";
    };
    connectFully(loadStat(100) + network({"en0", "en1"}));
    StatCollector* load = server->statCollectors().at("load").get();
    StatCollector* interfaces = server->statCollectors().at("network").get();
    EXPECT_TRUE(load->newSession);
    EXPECT_TRUE(interfaces->newSession);
    EXPECT_FALSE(load->updatedForInterval(0)) << "cleared once the step is over";
    EXPECT_EQ(server->hooks.filter("childrenChanged").join(','), "childrenChanged network");

    connection().fetchHistory();
    settle();
    // A weak pointer does not keep the item alive, so it can show later whether anything else
    // still does.
    const std::weak_ptr<StatCollectorItem> gone = interfaces->findItem("en1");
    const QByteArray document = body(network({"en0"}));
    // Only the header is sent at first, to separate what any read clears from what the body marks.
    reply(header(document.size()));
    EXPECT_FALSE(load->newSession) << "the header's read clears what the last reply marked";
    EXPECT_FALSE(interfaces->newSession);
    reply(document);
    EXPECT_FALSE(interfaces->newSession);
    // The second change is the removal of en1; the first came with the reply that created both
    // items.
    EXPECT_EQ(server->hooks.filter("childrenChanged").size(), 2);
    ASSERT_EQ(interfaces->items().size(), 1u);
    EXPECT_EQ(interfaces->items().front()->key, "en0");
    EXPECT_TRUE(gone.expired()) << "the step lets go of the item it removed";
}

TEST_F(ProtocolClient, RequestsAreWrittenOneReplyAtATime) {
    connectFully();
    newRequests();
    connection().fetchHistory();
    connection().fetchHistory();
    connection().fetch(); // a collector fetch is queued already
    settle();
    // Three calls leave two entries, as the last one adds nothing.
    EXPECT_EQ(connection().queue().size(), 2u);
    EXPECT_EQ(newRequests().size(), 1);
    const QByteArray document = body(loadStat(101));
    reply(header(document.size()));
    EXPECT_TRUE(newRequests().isEmpty()) << "the body is still due";
    reply(document);
    EXPECT_EQ(newRequests().size(), 1);
    // Answers the second request, which leaves nothing to send, so the queue stops running.
    reply(header(0));
    EXPECT_TRUE(newRequests().isEmpty());
    EXPECT_FALSE(connection().queueRunning());
}

TEST_F(ProtocolClient, SteadyFetchAsksOnlyForDueEnabledCollectors) {
    // Three stats without samples join load, so that four collectors exist with different states
    // to set below.
    connectFully(loadStat(100) + "<stat type=\"memory\" interval=\"0\" samples=\"0\" session=\"9\"/>"
                                 "<stat type=\"sensors\" interval=\"0\" samples=\"0\" session=\"9\"/>"
                                 "<stat type=\"serverinfo\" interval=\"0\" session=\"9\"/>");
    auto& collectors = server->statCollectors();
    ASSERT_EQ(collectors.size(), 4u);
    newRequests();
    // The first scheduled fetch asks for every collector with a schedule.
    TestSupport::waitUntil([&] { return !connection().queue().empty(); });
    QList<Request> requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    // Sorted because the order of the collectors does not matter here. serverinfo exists but is
    // absent from the list, having no schedule.
    requests[0].childTypes.sort();
    EXPECT_EQ(requests[0].childTypes, (QStringList{"load", "memory", "sensors"}));
    // Completes the scheduled fetch, so that the next one is not held back behind it.
    reply(header(0));

    // Due times are set by hand around now: load and memory are a second overdue, the other two
    // 100 seconds ahead. With memory disabled, load alone is both due and enabled.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    collectors.at("load")->nextUpdate = now - 1;
    collectors.at("load")->selected = true;
    collectors.at("memory")->nextUpdate = now - 1;
    collectors.at("sensors")->nextUpdate = now + 100;
    collectors.at("serverinfo")->nextUpdate = now + 100;
    server->disabledTypes = {"memory"};
    // Called directly, so the test need not wait for the timer.
    connection().checkCollectors();
    settle();
    requests = newRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].childTypes, QStringList{"load"});
    EXPECT_TRUE(requests[0].children[0].contains('|')) << "a selected collector asks for every mode";
    EXPECT_GT(collectors.at("load")->nextUpdate, now + 1);
    // memory keeps the time of now - 1 given above, so being disabled it is passed over without
    // being rescheduled.
    EXPECT_LT(collectors.at("memory")->nextUpdate, now) << "a disabled collector is not marked due";
}

TEST_F(ProtocolClient, DisabledCollectorThatWasDueLosesItsMarkAndMovesOn) {
    connectFully();
    TestSupport::waitUntil([&] { return !connection().queue().empty(); });
    reply(header(0));
    StatCollector* load = server->statCollectors().at("load").get();
    // Marks the collector as due first and disables it afterwards, the order in which a stale mark
    // could remain.
    load->needsUpdate = true;
    load->nextUpdate = 0;
    server->disabledTypes = {"load"};
    connection().fetch();
    settle();
    const QList<Request> requests = newRequests();
    ASSERT_FALSE(requests.isEmpty());
    // The request is still written but names no collector. The mark is cleared and the next time
    // set although nothing was asked for.
    EXPECT_TRUE(requests.last().childTypes.isEmpty());
    EXPECT_FALSE(load->needsUpdate);
    EXPECT_GT(load->nextUpdate, 0);
}

TEST_F(ProtocolClient, FetchBeforeAuthorisationQueuesNothing) {
    open();
    // The stream is open but the agent has not answered, so both calls must be ignored.
    connection().fetch();
    connection().fetchHistory();
    EXPECT_EQ(connection().queue().size(), 1u) << "only the hello";
    server->disconnect();
    connection().fetch();
    EXPECT_EQ(connection().queue().size(), 1u);
}

TEST_F(ProtocolClient, DisconnectionIsReportedAtTheStatusItHappened) {
    authorise();
    // The stream fails during the wait for the first data, at status 7, and the event must name
    // that status and not the 0 that follows.
    stream().fail(StreamError{StreamError::Domain::Posix, 54, {}});
    settle();
    EXPECT_EQ(manager.events.last(), "disconnected error status 7");
    EXPECT_EQ(server->connectionStatus, 0);
    EXPECT_FALSE(server->phaseTimerActive());
    EXPECT_FALSE(connection().timersActive());
}

// One handshake offers every version from TLS 1.0 up, so a second with the same offer would fail alike: a
// failed one is reported at once, with the TLS library's reason.
TEST_F(ProtocolClient, FailedTlsHandshakeIsReportedAtOnce) {
    server->connect();
    // finishTls() is left out on purpose: the failure has to come while the handshake is still
    // running, at status 2.
    stream().finishOpen();
    settle();
    const QString reason = "TLS handshake failed: unsupported protocol";
    stream().fail(StreamError{StreamError::Domain::Ssl, SocketError::tlsClosedAbortCode, reason});
    settle();
    EXPECT_EQ(manager.events, QStringList{"disconnected error status 2"});
    ASSERT_TRUE(manager.lastError.has_value());
    EXPECT_EQ(manager.lastError->description, reason);
    EXPECT_EQ(network.stream, nullptr) << "no second attempt";
}

// An entry without TLS whose agent ends the connection before its welcome: a TLS record, or nothing at all,
// is what an agent that speaks TLS answers, and the failure says so; other bytes say nothing of TLS.
TEST_F(ProtocolClient, AnEntryWithoutTlsSaysWhenTheAgentMaySpeakTls) {
    const QString speaksTls = "The server speaks TLS, but its entry is set to connect without TLS";
    const QString maySpeakTls =
        "The server closed the connection at once; it may speak TLS, but its entry is "
        "set to connect without TLS";
    struct Case {
        const char* name;
        bool tlsBypass;
        QByteArray before;
        // The failure's description; none for a clean end.
        std::optional<QString> reason;
    };
    // The two records contain a zero byte, so their lengths are given; without them the array
    // would end at that byte.
    const Case cases[] = {
        {"a TLS alert", true, QByteArray("\x15\x03\x01\x00\x02\x02\x46", 7), speaksTls},
        {"a TLS handshake record", true, QByteArray("\x16\x03\x03\x00\x31\x02", 6), speaksTls},
        {"nothing", true, {}, maySpeakTls},
        {"half a reply", true, "<ovk type=\"10", std::nullopt},
        {"the welcome", true, "<ovk type=\"100\" protocol=\"3\"></ovk>", std::nullopt},
        {"nothing, over TLS", false, {}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings("127.0.0.1", 5109, test.tlsBypass));
        // The manager is shared by all rows, and an error kept from one would hide that the next
        // reported none.
        manager.lastError.reset();
        open();
        if (!test.before.isEmpty())
            stream().arrive(test.before);
        settle();
        stream().end();
        settle();
        // A row with a reason must end with an error and one without must end with nil, both at
        // status 2, which the welcome alone does not change.
        ASSERT_TRUE(manager.saw(test.reason ? "disconnected error status 2" : "disconnected nil status 2"))
            << manager.events.join(", ").toStdString();
        if (test.reason) {
            EXPECT_EQ(manager.lastError->description, *test.reason);
        }
        manager.events.clear();
    }
}

TEST_F(ProtocolClient, BonjourServerWithoutAddressesNeverOpensASocket) {
    BonjourService service{"Lab", "_zuvedavariz._tcp", "local.", 5109, {{"name", "Lab Mac"}}, {}};
    makeServer({{"service", QVariant::fromValue(service)}});
    // The service is also given to the connection itself, which is where connect() is called
    // below.
    connection().service = service;
    // With no address to try, connect() returns false and reports the error through the manager,
    // without waiting for the event loop.
    EXPECT_FALSE(connection().connect());
    EXPECT_EQ(network.stream, nullptr);
    ASSERT_TRUE(manager.lastError.has_value());
    EXPECT_EQ(manager.lastError->description, "No addresses available");
    EXPECT_EQ(manager.lastError->code, 0);
    EXPECT_EQ(server->connectionStatus, 0);
}

TEST_F(ProtocolClient, BonjourServerConnectsToItsFirstAddress) {
    // The two addresses differ in host and port, so the checks below can tell which one was used.
    const SocketAddress first{QHostAddress("::1"), 5110};
    const SocketAddress second{QHostAddress("127.0.0.1"), 5111};
    BonjourService service{"Lab", "_zuvedavariz._tcp",   "local.",
                           5110,  {{"name", "Lab Mac"}}, {first.toData(), second.toData()}};
    makeServer({{"service", QVariant::fromValue(service)}});
    connection().service = service;
    EXPECT_TRUE(connection().connect());
    ASSERT_TRUE(stream().address.has_value());
    EXPECT_EQ(stream().address->host, first.host);
    EXPECT_EQ(stream().address->port, 5110);
}

} // namespace
