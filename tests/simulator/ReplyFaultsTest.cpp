/*
 * Switches on the agent's faults and checks that each spoils replies in its own way and leaves
 * intact what a client needs to get that far. Faults of content are checked offline, on the bytes
 * of a reply cut into header and payload. Faults of writing, timing and closing need a real
 * connection, which Connected sets up for AgentTestClient. Many checks prove first that lengths or
 * framing are right, so that the fault under test is the one a client meets.
 */
#include "AgentFixtures.h"
#include "AgentTestClient.h"
#include "TestSupport.h"
#include "simulator/ReplyFraming.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Asks for the CPU from nothing, so an ordinary answer holds a "cpu" element, which many checks
// look for to see that the fetch was still answered.
const QByteArray cpuFetch = AgentRequests::fetch("<stat samples=\"0\" type=\"cpu\"/>");

struct SplitReply {
    XmlTree header;
    QByteArray payload;
};

// Cuts behind the first end tag, 6 bytes long, and expects the reply to have one. A header that
// cannot be parsed becomes an empty element, so the checks on its name or attributes fail instead
// of reading nothing.
SplitReply split(const QByteArray& reply) {
    const qsizetype headerEnd = reply.indexOf("</ovk>") + 6;
    return {XmlTree::parse(reply.left(headerEnd)).value_or(XmlTree()), reply.mid(headerEnd)};
}

// The name is passed to switchOn as it stands, so it may carry a value, as in "fetch-answer=101".
struct ContentFault {
    const char* name;
    std::function<void(const SplitReply& reply)> check;
};

// The whole body but for its statistics: one token from its opening on to the closing at the very end.
std::function<void(const SplitReply&)> oneTokenToTheEnd(const QByteArray& opening,
                                                        const QByteArray& closing) {
    // The strings are captured by copy: the returned check is kept in a table and runs long after
    // the arguments it was made from are gone.
    return [=](const SplitReply& reply) {
        EXPECT_EQ(reply.payload.size(), AgentFaults::kFullReplyBytes);
        EXPECT_TRUE(reply.payload.contains("<stat type=\"cpu\""));
        const qsizetype filling = reply.payload.indexOf(opening) + opening.size();
        // The first character of the closing must not turn up before the closing itself. For the
        // attribute that is the quote and for the comment the dash, so the filling really is one
        // unbroken token.
        EXPECT_EQ(reply.payload.indexOf(closing.left(1), filling), reply.payload.size() - closing.size());
        EXPECT_TRUE(reply.payload.endsWith(closing));
    };
}

// The whole body but for its statistics: elements of names that never repeat, in any of them or in the
// attributes of each.
std::function<void(const SplitReply&)> distinctNamesToTheEnd(const QByteArray& start,
                                                             const QByteArray& name) {
    return [=](const SplitReply& reply) {
        EXPECT_EQ(reply.payload.size(), AgentFaults::kFullReplyBytes);
        EXPECT_TRUE(reply.payload.contains("<stat type=\"cpu\""));
        // The start shows that numbers run on: a0, a1, a2 for elements, and b15 followed by b16 in
        // the next element for attributes, so no name comes twice at the seam.
        EXPECT_TRUE(reply.payload.contains(start));
        EXPECT_GT(reply.payload.count(name), 2'000'000);
        // Blanks are allowed behind the closing tags, as whole names need not add up to the exact
        // size of the body.
        EXPECT_TRUE(reply.payload.trimmed().endsWith("</x></ovk>"));
    };
}

const ContentFault contentFaults[] = {
    {"no-type",
     [](const SplitReply& reply) {
         EXPECT_EQ(reply.header.name, "ovk");
         EXPECT_TRUE(reply.header.attributes.isEmpty());
         EXPECT_TRUE(reply.payload.isEmpty());
     }},
    {"huge-length",
     [](const SplitReply& reply) {
         // This is the largest signed 32-bit number. A client that waits for that many bytes would
         // wait in vain, although the real body is there and well formed.
         EXPECT_EQ(reply.header["length"], "2147483647");
         EXPECT_TRUE(XmlTree::parse(reply.payload)) << "the body that follows is whole";
     }},
    {"negative-length", [](const SplitReply& reply) { EXPECT_EQ(reply.header["length"], "-1"); }},
    {"bad-deflate",
     [](const SplitReply& reply) {
         EXPECT_TRUE(reply.header.attributes.contains("c"));
         // The length is right, so the client gets the whole body and meets the fault no earlier
         // than at inflating.
         EXPECT_EQ(reply.header.number("length"), reply.payload.size());
         EXPECT_FALSE(AgentTestClient::inflate(reply.payload));
     }},
    {"bomb",
     [](const SplitReply& reply) {
         EXPECT_TRUE(reply.header.attributes.contains("c"));
         EXPECT_EQ(reply.header.number("length"), reply.payload.size());
         // Less than 2 MiB on the wire, so a limit on the length received does not stop it. The
         // client's limit is raised to 256 MiB, and none comes back because the output passes it
         // before the stream ends.
         EXPECT_LT(reply.payload.size(), 2 << 20);
         EXPECT_FALSE(AgentTestClient::inflate(reply.payload, 256 << 20)) << "inflates beyond 256 MiB";
     }},
    {"malformed",
     [](const SplitReply& reply) {
         // Length, opening and end tag are as usual; what breaks the document lies between them,
         // so a look at its two ends does not find it.
         EXPECT_EQ(reply.header.number("length"), reply.payload.size());
         EXPECT_TRUE(reply.payload.startsWith("<ovk type=\"104\"><stat type=\"cpu\""));
         EXPECT_TRUE(reply.payload.endsWith("</ovk>"));
         EXPECT_FALSE(XmlTree::parse(reply.payload));
     }},
    {"bad-interval",
     [](const SplitReply& reply) {
         const XmlTree body = XmlTree::parse(reply.payload).value_or(XmlTree());
         // Scales run from 0 to 7, so 8, -1 and 9 name none. The proper live element is still
         // there beside the stray ones, which carry a sample or an item that a client might try to
         // store.
         EXPECT_EQ(body.stats("cpu", 0).size(), 1);
         for (const char* interval : {"8", "-1"}) {
             const QList<XmlTree> stray = body.stats("cpu", QString(interval).toInt());
             ASSERT_EQ(stray.size(), 1) << interval;
             EXPECT_EQ(stray[0].childrenNamed("s").size(), 1);
         }
         EXPECT_EQ(body.stats("network", 9).value(0).childrenNamed("item").size(), 1);
     }},
    {"nested-headers",
     [](const SplitReply& reply) {
         const XmlTree body = XmlTree::parse(reply.payload).value_or(XmlTree());
         QStringList types;
         // Headers of each type lie within the body, directly under the root and once more a level
         // deeper. A client that obeys a header wherever it finds one would take the inner "101"
         // with auth="1" for an answer to its details.
         for (const XmlTree& header : body.childrenNamed("ovk"))
             types.append(header["type"]);
         EXPECT_EQ(types, (QStringList{"100", "101", "102", "103", "104", "105"}));
         const XmlTree deeper = body.childrenNamed("x").value(0).childrenNamed("ovk").value(0);
         EXPECT_EQ(deeper["type"], "101");
         EXPECT_EQ(deeper["auth"], "1");
         EXPECT_EQ(body.stats("cpu").size(), 1);
     }},
    {"many-hellos",
     [](const SplitReply& reply) {
         const XmlTree body = XmlTree::parse(reply.payload).value_or(XmlTree());
         // The hellos are direct children of the root, so the document is valid and shallow; it is
         // their number that burdens a client that acts on each.
         EXPECT_EQ(body.childrenNamed("ovk").size(), 10000);
     }},
    {"deep-nesting",
     [](const SplitReply& reply) {
         // Not parsed here: a tree of that depth is what the client must refuse.
         EXPECT_EQ(reply.payload.count("<x>"), 100000);
         EXPECT_EQ(reply.payload.count("</x>"), 100000);
         EXPECT_TRUE(reply.payload.contains("<stat type=\"cpu\""));
     }},
    {"huge-attribute", oneTokenToTheEnd("<x><s v=\"", "\"/></x></ovk>")},
    {"huge-comment", oneTokenToTheEnd("<x><!--", "--></x></ovk>")},
    {"distinct-elements", distinctNamesToTheEnd("<x><a0/><a1/><a2/>", "/>")},
    {"distinct-attributes", distinctNamesToTheEnd(" b14=\"\" b15=\"\"/><x b16=\"\"", "=\"\"")},
    {"fetch-answer=101",
     [](const SplitReply& reply) {
         // The fetch is answered by the header of another request, and no body follows that a
         // client could wait for.
         EXPECT_EQ(reply.header["type"], "101");
         EXPECT_EQ(reply.header["auth"], "1");
         EXPECT_TRUE(reply.payload.isEmpty());
     }},
};

} // namespace

TEST(ReplyFaults, SpoilTheContentOfFetchReplies) {
    for (const ContentFault& fault : contentFaults) {
        SCOPED_TRACE(fault.name);
        // Each fault gets a fresh agent, so nothing that an earlier one left behind can reach the
        // next check.
        OfflineAgent offline;
        AgentFaults faults;
        // switchOn tells whether it knows the name; a misspelt one would otherwise leave the agent
        // without fault.
        ASSERT_TRUE(faults.switchOn(QString::fromLatin1(fault.name)));
        offline.agent.setFaults(faults);
        fault.check(split(offline.agent.reply(cpuFetch)));
        // Headers of the conversation stay sound.
        EXPECT_EQ(split(offline.agent.reply(AgentRequests::hello())).header["type"], "100");
    }
}

TEST(ReplyFaults, AnswerTheHelloOrTheDetailsWithAStrayHeader) {
    struct Case {
        const char* fault;
        QByteArray request;
        QString type;
    };
    const Case cases[] = {
        {"hello-answer=104", AgentRequests::hello(), "104"},
        {"hello-answer=none", AgentRequests::hello(), ""},
        {"details-answer=100", AgentRequests::details(), "100"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fault);
        OfflineAgent offline;
        AgentFaults faults;
        ASSERT_TRUE(faults.switchOn(QString::fromLatin1(test.fault)));
        offline.agent.setFaults(faults);
        const SplitReply reply = split(offline.agent.reply(test.request));
        EXPECT_EQ(reply.header.name, "ovk");
        // Reading a missing attribute gives an empty string as well, so its presence is checked
        // apart. For "none" the header must have no type at all.
        EXPECT_EQ(reply.header.attributes.contains("type"), !test.type.isEmpty());
        EXPECT_EQ(reply.header["type"], test.type);
        EXPECT_EQ(reply.header["auth"], "1");
        EXPECT_TRUE(reply.payload.isEmpty());
        EXPECT_EQ(split(offline.agent.reply(cpuFetch)).header["type"], "105") << "fetches are answered";
    }
}

TEST(ReplyFaults, SessionChangesWithEveryFetch) {
    OfflineAgent offline;
    AgentFaults faults;
    faults.sessionChange = true;
    offline.agent.setFaults(faults);
    // The session is read before any fetch, so the first one must carry the next number and the
    // second the one after.
    const qint64 before = offline.agent.session();
    const XmlTree first = offline.fetch("<stat samples=\"0\" type=\"uptime\"/>");
    const XmlTree second = offline.fetch("<stat samples=\"0\" type=\"uptime\"/>");
    EXPECT_EQ(first.stats("uptime").value(0).number("session"), before + 1);
    EXPECT_EQ(second.stats("uptime").value(0).number("session"), before + 2);
    // Asking for the details is no fetch: the header names the session of the latest fetch and
    // does not move it on.
    EXPECT_EQ(split(offline.agent.reply(AgentRequests::details())).header.number("session"), before + 2);
}

namespace {

// A plain connection that has said hello and is let in.
struct Connected {
    // The agent is declared before the client: it is made first and goes last, so it outlives the
    // client's connection.
    SimulatedAgent agent;
    AgentTestClient client;

    explicit Connected(AgentOptions options = AgentOptions()) : agent(plain(std::move(options))) {
        EXPECT_TRUE(agent.start());
        EXPECT_TRUE(client.connectTo(agent.port(), false));
    }
    // Static, because it runs while the agent is being constructed, when there is no complete
    // object yet.
    static AgentOptions plain(AgentOptions options) {
        options.tls = false;
        return options;
    }
    // Starts from new faults, so the named one is the single fault in force and earlier ones do
    // not add up.
    void setFault(const char* name) {
        AgentFaults faults;
        EXPECT_TRUE(faults.switchOn(QString::fromLatin1(name)));
        agent.setFaults(faults);
    }
    // A fetch of the newest live samples of the CPU: a small reply.
    QByteArray smallFetch() {
        // This agent runs by the real clock, unlike the offline one, so the position is taken from
        // the system's time. Two seconds back leaves just a few samples to send.
        return AgentRequests::fetch("<stat samples=\"" + QByteArray::number(qint64(std::time(nullptr)) - 2) +
                                    "\" type=\"cpu\"/>");
    }
};

} // namespace

TEST(ReplyFaults, WritesRepliesOneByteAtATime) {
    Connected connected;
    connected.setFault("split");
    const std::optional<AgentTestReply> reply = connected.client.request(connected.smallFetch());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(XmlTree::parse(reply->body));
    // Bytes written one at a time may still arrive several to a signal, so one signal for each
    // byte cannot be asked. More than one for every four bytes is far beyond what a reply written
    // whole would cause: 400 bytes need over 100 signals.
    EXPECT_GT(connected.client.readyReadCount(), (reply->header.size() + reply->body.size()) / 4);
}

TEST(ReplyFaults, MergesTheNextReplyIntoTheSameWrite) {
    Connected connected;
    connected.setFault("merge");
    const std::optional<AgentTestReply> welcome = connected.client.request(AgentRequests::hello());
    ASSERT_TRUE(welcome);
    // The details came with the welcome, before they were asked for; asking gets no second answer.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return connected.client.pending().contains("type=\"101\""); }));
    // The client takes the details from its buffer. The agent still receives this request but must
    // not answer it, or the surplus reply would be taken for the data of the fetch that follows.
    const std::optional<AgentTestReply> details = connected.client.request(AgentRequests::details());
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->header.contains("type=\"101\""));

    const std::optional<AgentTestReply> data = connected.client.request(connected.smallFetch());
    ASSERT_TRUE(data);
    // The first fetch brought a second "105" along, which waits in the buffer as the answer to the
    // next fetch.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return connected.client.pending().contains("type=\"105\""); }));
    const std::optional<AgentTestReply> next = connected.client.request(connected.smallFetch());
    ASSERT_TRUE(next);
    EXPECT_EQ(XmlTree::parse(next->body).value_or(XmlTree()).stats("cpu").size(), 1);
    // Gives a surplus answer time to arrive before the buffer is found empty.
    TestSupport::spin(100);
    EXPECT_TRUE(connected.client.pending().isEmpty());
    // The hello, the details and two fetches: requests answered in advance are received and
    // counted like the others.
    EXPECT_EQ(connected.agent.requests().size(), 4);
}

TEST(ReplyFaults, DamagesTheFirstBodyOfEachConnection) {
    // A second round with a new connection shows that the first body is damaged there too, while
    // the second body on each connection is whole.
    for (int connection = 0; connection < 2; ++connection) {
        Connected connected;
        connected.setFault("bad-first-body");
        connected.client.send(connected.smallFetch());
        // Header and body are read one by one, since request() gives none for a body that does not
        // inflate and would hide that both arrived in full.
        const std::optional<QByteArray> header = connected.client.readHeader();
        ASSERT_TRUE(header);
        const XmlTree announcement = XmlTree::parse(*header).value_or(XmlTree());
        // The body is announced as compressed although this client sent no hello to offer it, so
        // that there is something to fail at inflating.
        EXPECT_TRUE(announcement.attributes.contains("c"));
        const std::optional<QByteArray> body = connected.client.readBytes(announcement.number("length"));
        ASSERT_TRUE(body);
        EXPECT_FALSE(AgentTestClient::inflate(*body));
        const std::optional<AgentTestReply> second = connected.client.request(connected.smallFetch());
        ASSERT_TRUE(second);
        EXPECT_EQ(XmlTree::parse(second->body).value_or(XmlTree()).stats("cpu").size(), 1);
    }
}

TEST(ReplyFaults, ClosesInTheMiddleOfABody) {
    Connected connected;
    connected.setFault("close-mid-body");
    connected.client.send(connected.smallFetch());
    const std::optional<QByteArray> header = connected.client.readHeader();
    ASSERT_TRUE(header);
    const qsizetype length = XmlTree::parse(*header).value_or(XmlTree()).number("length");
    // Waits for the connection to end before counting, as more of the body could still come until
    // then. The header is already taken off, so what is pending is body alone: some of it, but
    // less than announced.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return connected.client.socket().state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_GT(connected.client.pending().size(), 0);
    EXPECT_LT(connected.client.pending().size(), length);
}

TEST(ReplyFaults, SlowRepliesAndHandshakesWait) {
    AgentOptions options;
    // A minute is far longer than the waits below, so a slow machine cannot make the delay seem to
    // be missing.
    options.faults.replyDelay = std::chrono::minutes(1);
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    EXPECT_FALSE(client.connectTo(agent.port(), true, QStringLiteral("127.0.0.1"), 300))
        << "the handshake waits for the delay";
    // The connection itself stands; it is the encryption that has not been set up.
    EXPECT_EQ(client.socket().state(), QAbstractSocket::ConnectedState);

    Connected plain;
    plain.agent.setFaults(options.faults);
    plain.client.send(AgentRequests::hello());
    TestSupport::spin(200);
    EXPECT_TRUE(plain.client.pending().isEmpty());
    // The request has been received, so it is the reply that waits and not the reading.
    EXPECT_EQ(plain.agent.requests().size(), 1);
}

namespace {

// Per statistic type, the keys of its "item" elements, in a well-formed document; none for a broken one.
// Of every item of the document, by statistic type, its key and its name ("name" or "n").
struct ListedItems {
    // Both lists of a type are in the order of the document and equally long, so an index means
    // the same item in both.
    QHash<QString, QStringList> keys;
    QHash<QString, QStringList> names;
};

ListedItems itemsByType(const QByteArray& document) {
    ListedItems items;
    QXmlStreamReader reader(document);
    QString type;
    // Reads token by token without building a tree, which matters for documents with tens of
    // thousands of items. An item belongs to the last "stat" opened before it.
    while (reader.readNext() != QXmlStreamReader::EndDocument && !reader.hasError()) {
        if (reader.tokenType() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("stat")) {
            type = attributes.value("type").toString();
        } else if (reader.name() == QLatin1String("item")) {
            // Some items are known by "uuid" and others by "key"; a missing attribute adds
            // nothing, so joining the two gives whichever is there.
            items.keys[type].append(attributes.value("uuid").toString() + attributes.value("key").toString());
            items.names[type].append(attributes.value("name").toString() + attributes.value("n").toString());
        }
    }
    // An error anywhere drops what was gathered, so a broken document fails the checks on size
    // instead of passing with its first part.
    return reader.hasError() ? ListedItems() : items;
}

} // namespace

TEST(ReplyFaults, FillsTheBodyToTheReadLimitPlainOrInStoredBlocks) {
    QByteArray plainBody;
    // The plain body has to come first, as the compressed one is compared with it.
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        AgentOptions options;
        options.compress = compress;
        OfflineAgent offline(options);
        AgentFaults faults;
        ASSERT_TRUE(faults.switchOn("full-reply"));
        offline.agent.setFaults(faults);
        const SplitReply reply = split(offline.agent.reply(cpuFetch));
        EXPECT_EQ(reply.payload.size(), AgentFaults::kFullReplyBytes);
        EXPECT_EQ(reply.header.number("length"), AgentFaults::kFullReplyBytes);
        EXPECT_EQ(reply.header.attributes.contains("c"), compress);
        if (!compress) {
            plainBody = reply.payload;
            continue;
        }
        // Stored blocks do not shrink their content, so the payload's own size is limit enough.
        // Each block costs 5 bytes for at most 65,535 of content; the 6000 bytes allowed below
        // thus cover some 1200 blocks, or about 78 MB.
        const std::optional<QByteArray> body = AgentTestClient::inflate(reply.payload, reply.payload.size());
        ASSERT_TRUE(body);
        // A stream of stored blocks is as long as its content but for a few bytes a block.
        EXPECT_GT(body->size(), AgentFaults::kFullReplyBytes - 6000);
        EXPECT_TRUE(body->contains("<stat type=\"cpu\""));
        EXPECT_GT(body->count("<item uuid=\"full-"), 500000);
        // The plain body is the same document, filled a little further.
        const qsizetype itemsEnd = body->lastIndexOf("</item>");
        EXPECT_EQ(plainBody.left(itemsEnd), body->left(itemsEnd));
        EXPECT_TRUE(plainBody.endsWith("</stat></ovk>"));
    }
}

// Each reply lists copies of the items under keys new with each reply, or, where the keys stay, with names
// new with each reply.
TEST(ReplyFaults, ChurnListsTenThousandItemsOfEveryStatisticNewOrRenamedWithEachReply) {
    struct Case {
        const char* fault;
        bool keysKept;
    };
    for (const Case& test : {Case{"churn-all", false}, Case{"churn-values", true}}) {
        SCOPED_TRACE(test.fault);
        Connected connected;
        connected.setFault(test.fault);
        const QByteArray fetch =
            AgentRequests::fetch("<stat type=\"network\"><item samples=\"0\"/></stat><stat "
                                 "type=\"sensors\"><item samples=\"0\"/></stat>"
                                 "<stat type=\"processes\"><item samples=\"0\"/></stat>");
        // Both fetches go over one connection and are the same, so any difference between the
        // replies comes from the fault.
        const std::optional<AgentTestReply> first = connected.client.request(fetch);
        const std::optional<AgentTestReply> second = connected.client.request(fetch);
        ASSERT_TRUE(first && second);
        const ListedItems before = itemsByType(first->body);
        const ListedItems after = itemsByType(second->body);
        // Processes that were not asked for come as copies all the same.
        for (const char* type : {"network", "sensors", "processes"}) {
            SCOPED_TRACE(type);
            const QStringList& keys = before.keys.value(type);
            ASSERT_EQ(keys.size(), AgentFaults::kChurnAllItems);
            const QSet<QString> distinct(keys.begin(), keys.end());
            EXPECT_EQ(distinct.size(), keys.size()) << "every key is its own";
            ASSERT_EQ(after.keys.value(type).size(), AgentFaults::kChurnAllItems);
            // The last item of a list stands for the copies. With "churn-all" its key in the
            // second reply is unknown to the first; with "churn-values" it is found there.
            EXPECT_EQ(distinct.contains(after.keys.value(type).last()), test.keysKept) << "copies' keys";
        }
        for (const char* type : {"network", "sensors"}) {
            SCOPED_TRACE(type);
            // The reverse of the keys: names change where keys stay, and where the keys are new
            // the lists of names are equal.
            EXPECT_EQ(before.names.value(type) != after.names.value(type), test.keysKept) << "copies' names";
        }
        // A copy holds the newest sample of its original, where the statistic has samples.
        const auto lastItemBefore = [&](qsizetype end) {
            const qsizetype start = first->body.lastIndexOf("<item", end);
            return first->body.mid(start, first->body.indexOf("</item>", start) - start);
        };
        EXPECT_EQ(lastItemBefore(first->body.indexOf("<stat type=\"sensors\"")).count("<s "), 1);
        EXPECT_EQ(lastItemBefore(-1).count("<s "), 0) << "processes have no samples";
    }
}

TEST(ReplyFaults, HistoryFloodFillsAScaleNotFloodedBeforeWithEachReplyAndKeepsTheFloodedItems) {
    const QByteArray document = "<ovk type=\"104\"><stat type=\"cpu\" interval=\"0\"/></ovk>";
    // Matches at the very end of the text, because the text is cut right before the first flooding
    // item. The live scale 0 is not accepted, and the session is the 7 passed in below.
    const QRegularExpression floodStart(
        QStringLiteral("<stat type=\"(\\w+)\" interval=\"([1-7])\" id=\"\\d+\" session=\"7\">$"));
    const auto flood = [&](qint64 round) {
        const QByteArray body = ReplyFraming::withHistoryFlood(document, OfflineAgent::start, 7, round);
        const QByteArray head = body.left(body.indexOf("<item uuid=\"flood-"));
        EXPECT_TRUE(body.startsWith(document.left(document.indexOf("</ovk>"))))
            << "the fetch is answered too";
        EXPECT_EQ(body.count("<item uuid=\"flood-"), AgentFaults::kHistoryFloodItems);
        EXPECT_EQ(body.count("<s/>"),
                  qsizetype(AgentFaults::kHistoryFloodItems) * AgentFaults::kHistoryFloodSamples);
        // The part before the flood is closed by hand and parsed, which checks its form without
        // building a tree of the whole flood.
        EXPECT_TRUE(XmlTree::parse(head + "</stat></ovk>"));
        const QRegularExpressionMatch match = floodStart.match(QString::fromLatin1(head));
        EXPECT_TRUE(match.hasMatch());
        // Partial live elements of every statistic flooded so far keep its items.
        return std::pair{match.captured(1) + match.captured(2), head.count("partial=\"1\"/>")};
    };
    // Seven scales of each of the four statistics, then over again with all four kept.
    struct Round {
        qint64 round;
        const char* scale;
        qsizetype kept;
    };
    // A round divided by 7 gives the statistic, and the remainder plus 1 the scale. Round 27 is 3
    // with remainder 6, so the fourth statistic, "sensors", at scale 7. Round 28 begins again at
    // "network1", with the items of all four kept.
    const Round rounds[] = {
        {0, "network1", 1}, {6, "network7", 1}, {7, "disks1", 2}, {27, "sensors7", 4}, {28, "network1", 4}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.round);
        EXPECT_EQ(flood(round.round), std::pair(QString(round.scale), round.kept));
    }

    // A connection's replies are the rounds in turn.
    Connected connected;
    connected.setFault("history-flood");
    // A new connection starts at round 0, so its first two replies flood scales 1 and 2 of the
    // network.
    for (const char* scale : {"network1", "network2"}) {
        const std::optional<AgentTestReply> reply = connected.client.request(cpuFetch);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->body.contains("<stat type=\"network\" interval=\"" + QByteArray(scale).right(1)))
            << scale;
    }
}
