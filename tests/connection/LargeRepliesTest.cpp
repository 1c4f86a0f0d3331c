// Replies larger than one slice of work over a fake stream: filed as a single pass would file them, broken
// ones failing as before, and a connection that goes away in the middle of one.
#include "ProtocolFixture.h"
#include "QtPrinting.h"
#include "collectors/CollectorRegistry.h"
#include "collectors/StatIngestion.h"
#include "connection/ReplyParse.h"
#include "platform/XmlEventParser.h"

#include <chrono>
#include <map>
#include <thread>

namespace {

// Network items with a sample each: more of them than a collector holds, over many slices.
QByteArray networkStat(int items) {
    QByteArray stat = "<stat type=\"network\" interval=\"0\" id=\"300\" session=\"9\">";
    for (int key = 0; key < items; ++key) {
        const QByteArray number = QByteArray::number(key);
        stat += "<item uuid=\"if-" + number + "\" name=\"veth" + number +
                "\" samples=\"1\"><s sample=\"300\" d=\"" + number + "\" u=\"" +
                QByteArray::number(key % 97) + "\"/></item>";
    }
    return stat + "</stat>";
}

// What one collector holds: its own newest sample of each scale, and each item's key and newest sample.
QStringList contents(const StatCollector& collector) {
    QStringList lines;
    const auto describe = [](const StatSample& sample) {
        QString text = QString::number(sample.sampleID);
        for (int slot = 0; slot < sample.valueCount; ++slot)
            text += ' ' + QString::number(sample.value(slot));
        return text;
    };
    for (int mode = 0; mode < 8; ++mode)
        lines.append(describe(collector.sampleAtIndex(0, mode)));
    for (const auto& item : collector.items())
        lines.append(item->key + ": " + describe(item->sampleAtIndex(0, 0)));
    return lines;
}

// The collectors that a document fills when parsed in one go, as a fresh session's first reply.
class SinglePass : private XmlEventParser::Handler {
public:
    explicit SinglePass(const QByteArray& document) {
        m_ingestion.setProtocolVersion(3);
        EXPECT_TRUE(XmlEventParser::parse(document, *this));
        m_ingestion.reset();
        for (const auto& [type, collector] : collectors)
            collector->finishReply();
    }

    std::map<QString, std::shared_ptr<StatCollector>> collectors;

private:
    StatIngestion m_ingestion{[this](std::string_view statType) { return collector(statType); }};

    StatCollector* collector(std::string_view statType) {
        const QString type = QString::fromUtf8(statType.data(), qsizetype(statType.size()));
        if (auto found = collectors.find(type); found != collectors.end())
            return found->second.get();
        for (const CollectorClass& c : CollectorRegistry::standard().classes()) {
            if (c.statType == type) {
                auto made = c.create();
                made->protocolVersion = 3;
                return collectors.emplace(type, made).first->second.get();
            }
        }
        return nullptr;
    }
    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "ovk")
            m_ingestion.startElement(name, attributes);
    }
    void endElement(std::string_view name) override { m_ingestion.endElement(name); }
};

class LargeReplies : public ProtocolFixture {
protected:
    // Statistics before and after a network element of many slices.
    static QByteArray largeStats(int items = 15000) {
        return loadStat(300) + networkStat(items) + loadStat(301, "1");
    }

    // The reply to a history fetch of a connected session.
    void fetched(const QByteArray& encoded, bool compressed) {
        connection().fetchHistory();
        settle();
        m_requestsBeforeReply = readRequests(stream().written).size();
        reply(header(encoded.size(), compressed));
        reply(encoded);
    }

    // The answered request has left the queue: it is empty, or a request has been sent since, as a fetch
    // that fell due while a slow machine parsed the reply.
    bool movedOn() {
        // The request leaves the queue in a pass after the reply's last slice.
        return TestSupport::waitUntil([&] {
            return connection().queue().empty() ||
                   readRequests(stream().written).size() > m_requestsBeforeReply;
        });
    }

private:
    qsizetype m_requestsBeforeReply = 0;
};

TEST_F(LargeReplies, AreFiledAsASinglePassFilesThem) {
    const QByteArray document = body(largeStats());
    ASSERT_GT(document.size(), 64 * ReplyParse::parsedPieceBytes);
    const SinglePass expected(document);
    ASSERT_EQ(expected.collectors.at("network")->items().size(), StatCollector::kMaxItems);
    struct Case {
        const char* name;
        bool firstData;
        bool compressed;
    };
    const Case cases[] = {
        {"the first data set", true, false},
        {"a later reply", false, false},
        {"a later compressed reply", false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        if (test.firstData) {
            connectFully(largeStats());
        } else {
            connectFully(loadStat(100));
            fetched(test.compressed ? zlibCompress(document) : document, test.compressed);
        }
        EXPECT_EQ(server->connectionStatus, 10);
        EXPECT_TRUE(movedOn());
        for (const auto& [type, collector] : expected.collectors) {
            SCOPED_TRACE(type.toStdString());
            ASSERT_EQ(server->statCollectors().count(type), 1u);
            EXPECT_EQ(contents(*server->statCollectors().at(type)), contents(*collector));
        }
    }
}

// A later reply that breaks off keeps what came before the break, as a single pass would; one that does
// not inflate adds nothing, however far it inflated. The session goes on either way.
TEST_F(LargeReplies, ThatBreakOffLateKeepWhatCameBeforeOrNothingWhenCompressed) {
    const QByteArray document = body(largeStats());
    const QByteArray broken = document.left(document.size() - 200) + "<<&";
    const QByteArray compressed = zlibCompress(document);
    struct Case {
        const char* name;
        QByteArray encoded;
        bool compressed;
        bool firstLoadFiled;
    };
    const Case cases[] = {
        {"plain, broken near its end", broken, false, true},
        {"compressed, cut short", compressed.left(compressed.size() * 3 / 4), true, false},
        {"compressed, damaged near its end", compressed.left(compressed.size() - 40) + QByteArray(40, 'x'),
         true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        connectFully(loadStat(100));
        fetched(test.encoded, test.compressed);
        const StatCollector& load = *server->statCollectors().at("load");
        EXPECT_EQ(load.sampleAtIndex(0, 0).sampleID, test.firstLoadFiled ? 300 : 100);
        EXPECT_EQ(load.sampleAtIndex(0, 1).sampleID, 0) << "the element after the break is never filed";
        EXPECT_EQ(server->statCollectors().count("network"), test.firstLoadFiled ? 1u : 0u);
        EXPECT_EQ(server->connectionStatus, 10);
        EXPECT_TRUE(movedOn());
    }
}

// A token that stays open over many slices ends the reply as a fault would, keeping what came before it;
// one just within the limit is filed with the rest. The session goes on either way.
TEST_F(LargeReplies, ATokenTooLongEndsTheReplyAsAFault) {
    const qsizetype over = XmlEventParser::maximumTokenBytes + 32 * ReplyParse::parsedPieceBytes;
    const qsizetype under = XmlEventParser::maximumTokenBytes - 64;
    struct Case {
        const char* name;
        QByteArray token;
        bool filed;
    };
    const Case cases[] = {
        {"a huge attribute", "<x v=\"" + QByteArray(over, 'x') + "\"/>", false},
        {"a huge comment", "<!--" + QByteArray(over, 'x') + "-->", false},
        {"an attribute just within the limit", "<x v=\"" + QByteArray(under, 'x') + "\"/>", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        connectFully(loadStat(100));
        fetched(body(loadStat(300) + test.token + loadStat(301, "1")), false);
        const StatCollector& load = *server->statCollectors().at("load");
        EXPECT_EQ(load.sampleAtIndex(0, 0).sampleID, 300);
        EXPECT_EQ(load.sampleAtIndex(0, 1).sampleID, test.filed ? 301 : 0);
        EXPECT_EQ(server->connectionStatus, 10);
        EXPECT_TRUE(movedOn());
    }
}

// The connection may go away while a reply is parsed over several passes: the rest is not parsed, its step
// never runs, and nothing of it touches what comes next.
TEST_F(LargeReplies, ConnectionThatGoesAwayMidReplyDropsTheRest) {
    // Many slices, so that the reply is still being parsed after the pass in which it arrived.
    const QByteArray bigDocument = body(largeStats(60000));
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"disconnected", [this] { connection().disconnect(); }},
        {"ejected", [this] { server->eject(); }},
        {"deleted", [this] { server.reset(); }},
        {"connecting again", [this] { connection().connect(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        connectFully(loadStat(100));
        connection().fetchHistory();
        settle();
        reply(header(bigDocument.size()));
        const int fetched = server->fetchedDataCount;
        stream().arrive(bigDocument);
        for (int pass = 0; pass < 1000 && !connection().handlingReply(); ++pass)
            QCoreApplication::processEvents();
        ASSERT_TRUE(connection().handlingReply());
        test.leave();
        TestSupport::spin(200);
        if (!server)
            continue;
        EXPECT_FALSE(connection().handlingReply());
        EXPECT_EQ(server->fetchedDataCount, fetched) << "the reply's step never ran";
        // A lost session drops its collectors; one that kept them holds nothing of the rest.
        if (const auto load = server->statCollectors().find("load"); load != server->statCollectors().end()) {
            EXPECT_EQ(load->second->sampleAtIndex(0, 1).sampleID, 0);
        }
    }
}

// A step whose stages, or the works that the server hands over from them, outlast a turn of the event loop
// runs over several passes, in the order of one pass, each work before the next stage; a connection that
// goes away meanwhile drops what is left of it, the next request included.
TEST_F(LargeReplies, StepLongerThanATurnRunsOverSeveralPasses) {
    const auto items = [](const char* type, const char* key) {
        return QByteArray("<stat type=\"") + type + "\" interval=\"0\" session=\"9\"><item uuid=\"" + key +
               "\" samples=\"1\"><s id=\"7\"/></item></stat>";
    };
    const QByteArray document = body(items("network", "en1") + items("sensors", "t1") + items("disks", "d1"));
    const auto longerThanATurn = [] {
        std::this_thread::sleep_for(RemoteConnection::replyTurn + std::chrono::milliseconds(2));
    };
    struct Case {
        const char* name;
        bool inWork;
        bool leaves;
    };
    const Case cases[] = {
        {"slow stages", false, false},
        {"slow stages, disconnected after the first collector", false, true},
        {"slow works", true, false},
        {"slow works, disconnected after the first", true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        makeServer(manualSettings());
        connectFully(loadStat(100) + items("network", "en0") + items("sensors", "t0") + items("disks", "d0"));
        // A second request waits in the queue for the step's follow-up.
        connection().fetchHistory();
        connection().fetchHistory();
        settle();
        reply(header(document.size()));
        server->hooks.clear();
        const qsizetype requestsBefore = readRequests(stream().written).size();
        // Each collector's news keeps the server busy for longer than a turn, or hands such work over.
        server->childrenChangedWork = [&](StatCollector* collector) {
            if (!test.inWork) {
                longerThanATurn();
                return;
            }
            for (const char* work : {"1", "2"}) {
                server->addStepWork(
                    [&, name = "work " + collector->statType() + work](const QDeadlineTimer&) {
                        server->hooks.append(name);
                        longerThanATurn();
                        return true;
                    });
            }
        };
        QStringList firstPass{"childrenChanged network"};
        QStringList wholeStep{"childrenChanged network", "childrenChanged sensors", "childrenChanged disks",
                              "dataUpdateComplete"};
        if (test.inWork) {
            firstPass.append("work network1");
            wholeStep = QStringList{"childrenChanged network", "work network1", "work network2",
                                    "childrenChanged sensors", "work sensors1", "work sensors2",
                                    "childrenChanged disks",   "work disks1",   "work disks2",
                                    "dataUpdateComplete"};
        }
        stream().arrive(document);
        for (int pass = 0; pass < 1000 && server->hooks.isEmpty(); ++pass)
            QCoreApplication::processEvents();
        // A loaded machine may end the pass sooner, never later.
        const QStringList seen = server->hooks;
        EXPECT_TRUE(seen.size() <= firstPass.size() && firstPass.mid(0, seen.size()) == seen)
            << "what comes next waits for a pass: " << seen.join(", ").toStdString();
        EXPECT_TRUE(connection().handlingReply());
        if (test.leaves)
            connection().disconnect();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !connection().handlingReply(); }));
        TestSupport::spin(100);
        EXPECT_EQ(server->hooks, test.leaves ? seen : wholeStep);
        EXPECT_EQ(connection().queue().size(), test.leaves ? 2u : 1u) << "the queue's follow-up";
        if (!test.leaves) {
            EXPECT_EQ(readRequests(stream().written).size(), requestsBefore + 1) << "the waiting request";
        }
        EXPECT_EQ(server->statCollectors().at("disks")->items().size(), test.leaves ? 2u : 1u)
            << "the bookkeeping of the collectors after the first";
    }
}

} // namespace
