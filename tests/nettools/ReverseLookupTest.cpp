#include "nettools/ReverseLookup.h"

#include "QtPrinting.h"
#include "TestDnsServer.h"

#include <gtest/gtest.h>

namespace {

TEST(ReverseLookup, ReverseDomains) {
    EXPECT_EQ(reverseLookupDomainForIPv4("10.0.0.1"), "1.0.0.10.in-addr.arpa");
    EXPECT_EQ(reverseLookupDomainForIPv4("192.0.2.7"), "7.2.0.192.in-addr.arpa");
    EXPECT_EQ(reverseLookupDomainForIPv4("localhost"), "localhost.in-addr.arpa");
    EXPECT_EQ(reverseLookupDomainForIPv4(""), "in-addr.arpa");
    EXPECT_EQ(reverseLookupDomainForIPv6("2001:db8::567:89ab"),
              "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
    EXPECT_EQ(reverseLookupDomainForIPv6("192.0.2.7"), "");
}

// Names as a name server of the test's own gives them, through the system's resolver library.
class ReverseLookupServer : public testing::Test {
protected:
    static QByteArray answer(const QByteArray& query) {
        const QString question = TestDnsServer::questionName(query);
        if (question == "7.2.0.192.in-addr.arpa")
            return TestDnsServer::reply(query, {TestDnsServer::pointerRecord("router.example.net")});
        if (question == "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa")
            return TestDnsServer::reply(query, {TestDnsServer::pointerRecord("six.example.net")});
        if (question == "8.2.0.192.in-addr.arpa")
            return TestDnsServer::reply(query, {});
        if (question == "9.2.0.192.in-addr.arpa") {
            // A name that points at itself: header, question (name, type, class), record fields, data.
            const int self = 12 + int(TestDnsServer::encodedName(question).size()) + 4 + 12;
            return TestDnsServer::reply(query, {TestDnsServer::record(12, QByteArray{"\xC0"} + char(self))});
        }
        if (question == "10.2.0.192.in-addr.arpa" || question == "11.2.0.192.in-addr.arpa") {
            // Longer than the resolver's buffer: over TCP, with the pointer record first or last.
            QList<QByteArray> records(40, TestDnsServer::record(16, QByteArray(60, 't')));
            const QByteArray pointer = TestDnsServer::pointerRecord("far.example.net");
            if (question.startsWith("10."))
                records.prepend(pointer);
            else
                records.append(pointer);
            return TestDnsServer::reply(query, records);
        }
        return TestDnsServer::reply(query, {}, 3);
    }

    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    std::optional<QString> lookUp(const QString& address) {
        return reverseDNSNameForAddress(address, server.nameServer());
    }

    TestDnsServer server{answer};
};

TEST_F(ReverseLookupServer, FindsTheNamesItHas) {
    EXPECT_EQ(lookUp("192.0.2.7"), "router.example.net");
    EXPECT_EQ(lookUp("2001:db8::1"), "six.example.net");
    EXPECT_GE(server.queries(), 2);
}

TEST_F(ReverseLookupServer, NoNameWhereThereIsNone) {
    EXPECT_EQ(lookUp("192.0.2.1"), std::nullopt);
    EXPECT_EQ(lookUp("192.0.2.8"), std::nullopt);
    EXPECT_EQ(lookUp("192.0.2.9"), std::nullopt);
}

TEST_F(ReverseLookupServer, RepliesLongerThanTheBufferAreReadOnlyAsFarAsTheyWereKept) {
    EXPECT_EQ(lookUp("192.0.2.10"), "far.example.net");
    // The record lies beyond what the buffer kept: not found, and nothing read past the buffer.
    EXPECT_EQ(lookUp("192.0.2.11"), std::nullopt);
}

} // namespace
