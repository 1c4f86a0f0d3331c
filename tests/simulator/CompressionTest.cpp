/*
 * Checks the simulator's deflating against the test client's inflating, first on plain bytes and
 * then in a whole conversation where the agent's option and the client's hello together decide
 * whether a body is compressed.
 */
#include "simulator/Compression.h"

#include "AgentFixtures.h"
#include "AgentTestClient.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Compression, DeflatesForAClientThatInflates) {
    const QByteArray text = QByteArray("<ovk type=\"104\">") + QByteArray(5000, 'x') + "</ovk>";
    EXPECT_EQ(AgentTestClient::inflate(Compression::deflate(text)), text);
    // Empty content still makes a complete stream: the result must be an empty array, not none.
    EXPECT_EQ(AgentTestClient::inflate(Compression::deflate(QByteArray())), QByteArray());
}

TEST(Compression, BombInflatesToZerosWithAValidChecksum) {
    // 3 << 20 is 3,145,728 zeros, packed into less than 8192 bytes. zlib compares the checksum
    // before it reports the end of the stream, so a wrong one would give none here.
    const QByteArray bomb = Compression::zeroBomb(3 << 20);
    EXPECT_LT(bomb.size(), 8 * 1024);
    EXPECT_EQ(AgentTestClient::inflate(bomb), QByteArray(3 << 20, '\0'));
}

TEST(Compression, HistoryFetchArrivesCompressed) {
    AgentOptions options;
    options.compress = true;
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(agent.port(), true));
    client.request(AgentRequests::hello());
    client.request(AgentRequests::details());
    const std::optional<AgentTestReply> reply = client.request(
        AgentRequests::fetch("<stat samples=\"0|0|0|0|0|0|0|0\" type=\"memory\" session=\"1\"/>"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->compressed);
    const std::optional<XmlTree> body = XmlTree::parse(reply->body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->stats("memory").size(), 8);
    // The header's length counts the compressed bytes, which must be less than a third of the
    // inflated body.
    EXPECT_LT(XmlTree::parse(reply->header)->number("length") * 3, reply->body.size());

    // A client whose hello does not offer compression gets plain bodies.
    AgentTestClient plain;
    ASSERT_TRUE(plain.connectTo(agent.port(), true));
    plain.request(AgentRequests::hello(false));
    const std::optional<AgentTestReply> uncompressed = plain.request(AgentRequests::firstFetch());
    ASSERT_TRUE(uncompressed);
    EXPECT_FALSE(uncompressed->compressed);
    EXPECT_TRUE(XmlTree::parse(uncompressed->body));
}
