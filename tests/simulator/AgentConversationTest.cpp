/*
 * Talks to a simulated agent over real sockets and checks its answers by the type number in each
 * reply's header. A conversation goes from hello to details, then a passcode if the details ask
 * for one, then a fetch. The main cases run both with TLS and without; the others cover IPv6,
 * input that is no request, and the choice of TLS version. The agent must be started before its
 * port is read, and each test has its own agent and client.
 */
#include "AgentRequests.h"
#include "AgentTestClient.h"
#include "TestSupport.h"
#include "XmlTree.h"
#include "simulator/SimulatedAgent.h"

#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace {

// A missing reply or a header that does not parse becomes an empty tree, so the caller's
// comparison fails with a message instead of reading an empty optional.
XmlTree headerOf(const std::optional<AgentTestReply>& reply) {
    return reply ? XmlTree::parse(reply->header).value_or(XmlTree()) : XmlTree();
}

class AgentConversation : public testing::TestWithParam<bool> {
protected:
    bool tls() const { return GetParam(); }
    // The platform and protocol are set to 2 so that the welcome and the details can be checked
    // against known values.
    AgentOptions options() const {
        AgentOptions options;
        options.tls = tls();
        options.name = QStringLiteral("Conversation");
        options.platform = 2;
        options.protocol = 2;
        return options;
    }
};

} // namespace

TEST_P(AgentConversation, WelcomesDescribesItselfAndServesAFetch) {
    SimulatedAgent agent(options());
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(agent.port(), tls()));

    const XmlTree welcome = headerOf(client.request(AgentRequests::hello()));
    EXPECT_EQ(welcome[QStringLiteral("type")], QStringLiteral("100"));
    EXPECT_EQ(welcome[QStringLiteral("protocol")], QStringLiteral("2"));

    const XmlTree details = headerOf(client.request(AgentRequests::details()));
    EXPECT_EQ(details[QStringLiteral("type")], QStringLiteral("101"));
    for (const char* key :
         {"protocol", "uuid", "version", "build", "model", "os", "platform", "history", "session", "auth"})
        EXPECT_TRUE(details.attributes.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(details[QStringLiteral("platform")], QStringLiteral("2"));
    EXPECT_EQ(details[QStringLiteral("auth")], QStringLiteral("0"));
    // Attributes are read as floating-point numbers, so the session is converted before the
    // comparison.
    EXPECT_EQ(details.number(QStringLiteral("session")), double(agent.session()));

    const std::optional<AgentTestReply> data = client.request(AgentRequests::firstFetch());
    ASSERT_TRUE(data);
    // The header and the body have types of their own: a reply of type 105 carries a document of
    // type 104.
    EXPECT_EQ(headerOf(data)[QStringLiteral("type")], QStringLiteral("105"));
    const std::optional<XmlTree> body = XmlTree::parse(data->body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)[QStringLiteral("type")], QStringLiteral("104"));
    EXPECT_EQ(body->stats(QStringLiteral("cpu"), 0).size(), 1);

    // The agent keeps the raw requests in order of arrival, so a lost, repeated or altered one
    // would show here.
    EXPECT_EQ(agent.requests(), (QList<QByteArray>{AgentRequests::hello(), AgentRequests::details(),
                                                   AgentRequests::firstFetch()}));
}

TEST_P(AgentConversation, RefusesAWrongPasscodeAndKeepsTheConnection) {
    AgentOptions passcoded = options();
    passcoded.passcode = QStringLiteral("2468");
    SimulatedAgent agent(passcoded);
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(agent.port(), tls()));

    client.request(AgentRequests::hello());
    // The details announce what the agent wants: 0 for nothing, 1 here for a passcode, and 2 in
    // the password test below.
    EXPECT_EQ(headerOf(client.request(AgentRequests::details()))[QStringLiteral("auth")],
              QStringLiteral("1"));
    // A fetch before the passcode gets nothing.
    EXPECT_EQ(headerOf(client.request(AgentRequests::firstFetch()))[QStringLiteral("type")],
              QStringLiteral("104"));
    // A wrong passcode is answered with 102 and a right one with 103. Both go over the same
    // connection, so a refusal must leave it usable for another try.
    EXPECT_EQ(
        headerOf(client.request(AgentRequests::passcode(QStringLiteral("1357"))))[QStringLiteral("type")],
        QStringLiteral("102"));
    EXPECT_EQ(client.socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(
        headerOf(client.request(AgentRequests::passcode(QStringLiteral("2468"))))[QStringLiteral("type")],
        QStringLiteral("103"));
    // The same fetch that got 104 before the passcode now gets data.
    EXPECT_EQ(headerOf(client.request(AgentRequests::firstFetch()))[QStringLiteral("type")],
              QStringLiteral("105"));
}

// Runs each TEST_P case twice and names the runs Plain and Tls instead of 0 and 1. The prefix also
// keeps these cases apart from the plain TEST cases below, which use the same suite name without
// the fixture.
INSTANTIATE_TEST_SUITE_P(TlsAndPlain, AgentConversation, testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST(AgentConversation, AsksForAPasswordAndAnswersOnIPv6) {
    AgentOptions options;
    options.tls = false;
    // The ampersand is special in XML, so the answer 103 depends on it surviving the trip through
    // the request.
    options.passcode = QStringLiteral("open sesame & more");
    options.textPassword = true;
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(agent.port(), false, QStringLiteral("::1")));
    EXPECT_EQ(headerOf(client.request(AgentRequests::details()))[QStringLiteral("auth")],
              QStringLiteral("2"));
    EXPECT_EQ(headerOf(client.request(AgentRequests::passcode(options.passcode)))[QStringLiteral("type")],
              QStringLiteral("103"));
}

TEST(AgentConversation, ClosesOnBytesThatAreNoRequest) {
    AgentOptions options;
    options.tls = false;
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(agent.port(), false));
    client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // The connection was open when the bytes were sent, so reaching the unconnected state means
    // the agent closed it.
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
}

// As an older agent: the one TLS version it is given, and no other, whatever the client offers.
TEST(AgentConversation, SpeaksOnlyTheTlsVersionItIsGiven) {
    struct Case {
        const char* agent;
        // The one version the client offers.
        const char* client;
        bool secured;
    };
    // Each mismatch has the client one version above the agent, so an agent that also accepted
    // newer versions would fail the test.
    const Case cases[] = {
        {"1.0", "TLSv1", true},    {"1.0", "TLSv1.1", false}, {"1.1", "TLSv1.1", true},
        {"1.1", "TLSv1.2", false}, {"1.2", "TLSv1.2", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.agent) + " against " + test.client);
        AgentOptions options;
        options.tlsVersion = QString::fromLatin1(test.agent);
        SimulatedAgent agent(options);
        ASSERT_TRUE(agent.start());
        QSslSocket client;
        QSslConfiguration configuration = client.sslConfiguration();
        // Leaves the range to the two backend options below; with the same minimum and maximum the
        // client offers exactly one version.
        configuration.setProtocol(QSsl::AnyProtocol);
        configuration.setBackendConfigurationOption("MinProtocol", test.client);
        configuration.setBackendConfigurationOption("MaxProtocol", test.client);
        // OpenSSL refuses TLS 1.0 and 1.1 at its higher security levels, so without level 0 the
        // handshakes with old versions would fail whatever the agent does.
        configuration.setBackendConfigurationOption("CipherString", "DEFAULT:@SECLEVEL=0");
        // With the certificate left unchecked, the outcome depends on the version alone.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.setSslConfiguration(configuration);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), agent.port());
        // A refused handshake ends in the unconnected state, so the wait stops on either result
        // and the check below tells which one it was.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return client.isEncrypted() || client.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(client.isEncrypted(), test.secured);
    }
}
