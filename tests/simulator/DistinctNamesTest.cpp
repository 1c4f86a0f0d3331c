// The parser's memory against the agent's bodies: endless new names are refused, the largest real reply is
// read whole.
#include "AgentFixtures.h"
#include "platform/XmlEventParser.h"

#include <gtest/gtest.h>

namespace {

// Counts the elements that the parser reports, which also shows how far it came in a document that
// it refuses.
struct Counter : XmlEventParser::Handler {
    qsizetype elements = 0;
    void startElement(std::string_view, const XmlAttributes&) override { ++elements; }
};

QByteArray firstDataBody(const char* fault) {
    OfflineAgent offline;
    AgentFaults faults;
    EXPECT_TRUE(faults.switchOn(QString::fromLatin1(fault)));
    offline.agent.setFaults(faults);
    const QByteArray reply = offline.agent.reply(AgentRequests::firstFetch());
    // Skips the header: the end tag is 6 bytes long and the body starts right behind it.
    const QByteArray body = reply.mid(reply.indexOf("</ovk>") + 6);
    EXPECT_TRUE(body.startsWith("<ovk"));
    return body;
}

TEST(DistinctNames, AreRefusedOnceTheParserHoldsItsBudgetWhileTheLargestReplyIsRead) {
    struct Case {
        const char* fault;
        bool parsed;
    };
    const Case cases[] = {
        {"distinct-elements", false},
        {"distinct-attributes", false},
        // 10,000 items in every statistic of items.
        {"churn-all", true},
    };
    // One parser serves all cases, so names left over from a refused document would spoil the ones
    // after it.
    XmlEventParser parser;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fault);
        const QByteArray body = firstDataBody(test.fault);
        Counter whole;
        EXPECT_EQ(parser.parseDocument(body, whole), test.parsed);
        EXPECT_GT(whole.elements, 10000) << "what came before the fault is kept";
        // In slices, as replies are read.
        Counter slices;
        ASSERT_TRUE(parser.begin(slices));
        bool result = true;
        constexpr qsizetype slice = 256 * 1024;
        // The last slice is marked as the end; a body of 600 KiB goes in as 256, 256 and 88 KiB.
        // The loop stops at the first refusal, as nothing more may be fed to a document that
        // failed.
        for (qsizetype from = 0; result && from < body.size(); from += slice) {
            const qsizetype length = std::min(slice, body.size() - from);
            result = parser.feed(QByteArrayView(body).sliced(from, length), from + length == body.size());
        }
        EXPECT_EQ(result, test.parsed);
        // The counts are compared for documents read to their end; a refused one may stop at
        // another element when it comes in slices.
        if (test.parsed) {
            EXPECT_EQ(slices.elements, whole.elements);
        }
        Counter next;
        EXPECT_TRUE(parser.parseDocument("<ovk><stat/></ovk>", next)) << "the parser reads the next reply";
        EXPECT_EQ(next.elements, 2);
    }
}

} // namespace
