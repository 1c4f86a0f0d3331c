#include "PrivateBus.h"
#include "TestSupport.h"
#include "connection/AgentBusConnection.h"
#include "connection/OVSXPCConnection.h"
#include "connection/OVSXPCConnectionDelegate.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The agent's side: it owns the name and answers "version" with two texts.
class TestAgent : public QObject {
    Q_OBJECT
public:
    explicit TestAgent(const QDBusConnection& bus) : m_bus(bus) {
        const QString service = OVSXPCConnection::agentServiceName;
        // The object path is the service name with slashes for dots, so a name a.b.c gives /a/b/c.
        // The object is registered before the name, so whoever sees the name finds the object
        // already there.
        m_bus.registerObject("/" + QString(service).replace('.', '/'), service, this,
                             QDBusConnection::ExportAllSlots);
        registered = m_bus.registerService(service);
    }
    void goAway() { m_bus.unregisterService(OVSXPCConnection::agentServiceName); }
    void comeBack() { registered = m_bus.registerService(OVSXPCConnection::agentServiceName); }

    bool registered = false;

public slots:
    // Qt D-Bus sends a non-const reference parameter back as a further output, so the reply
    // carries the returned text first and the build second.
    QString version(QString& build) {
        build = "3140";
        return "3.1.4";
    }

private:
    QDBusConnection m_bus;
};

// Does what the application does when the link is up: asks for the agent's version.
struct AskingDelegate : OVSXPCConnectionDelegate {
    explicit AskingDelegate(OVSXPCConnection& link) : link(link) { link.setDelegate(this); }
    void xpcConnected() override {
        ++connectedCount;
        ASSERT_TRUE(link.isConnected());
        link.connection()->remoteObjectProxy()->version(
            [this](const QString& version, const QString& build) { replies.append(version + " " + build); });
    }
    OVSXPCConnection& link;
    int connectedCount = 0;
    QStringList replies;
};

struct BusFixture {
    explicit BusFixture(const QString& name) : bus(name) {}
    // Connections are closed by name, so tests must open theirs as "link" or "agent". This body
    // runs before the bus member is destroyed, which closes them while the bus still exists.
    ~BusFixture() {
        for (const char* connection : {"link", "agent"})
            QDBusConnection::disconnectFromBus(connection);
    }
    PrivateBus bus;
};

TEST(LocalAgentLink, ReportsTheLinkUpAtOnceAndAsksTheAgentForItsVersion) {
    BusFixture fixture("agent-link-version");
    ASSERT_FALSE(fixture.bus.address().isEmpty());
    TestAgent agent(fixture.bus.connect("agent"));
    ASSERT_TRUE(agent.registered);
    OVSXPCConnection link(fixture.bus.connect("link"), OVSXPCConnection::agentServiceName, 50ms);
    AskingDelegate delegate(link);

    link.connect();
    EXPECT_EQ(delegate.connectedCount, 1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.replies.isEmpty(); }));
    EXPECT_EQ(delegate.replies, QStringList{"3.1.4 3140"});
    // 200 ms spans four of the 50 ms delays, time enough for an unwanted reconnection to show.
    TestSupport::spin(200);
    EXPECT_EQ(delegate.connectedCount, 1) << "a link that works is not reconnected";
}

TEST(LocalAgentLink, AnAgentThatGoesAwayAndComesBackIsAskedAgainOnceAfterTheDelay) {
    BusFixture fixture("agent-link-away");
    TestAgent agent(fixture.bus.connect("agent"));
    OVSXPCConnection link(fixture.bus.connect("link"), OVSXPCConnection::agentServiceName, 300ms);
    AskingDelegate delegate(link);
    link.connect();
    ASSERT_TRUE(waitUntil([&] { return delegate.replies.size() == 1; }));

    agent.goAway();
    // The loss has to be noticed within the 300 ms delay, or the count checked below could already
    // have risen.
    ASSERT_TRUE(waitUntil([&] { return !link.isConnected(); }));
    EXPECT_EQ(link.connection(), nullptr);
    EXPECT_EQ(delegate.connectedCount, 1) << "not before the delay";

    agent.comeBack();
    ASSERT_TRUE(agent.registered);
    ASSERT_TRUE(waitUntil([&] { return delegate.replies.size() == 2; }));
    EXPECT_EQ(delegate.connectedCount, 2);
    EXPECT_TRUE(link.isConnected());
}

TEST(LocalAgentLink, WithoutAnAgentOrABusTheLinkIsTriedAgainAfterEveryDelay) {
    BusFixture fixture("agent-link-absent");
    const std::pair<const char*, QDBusConnection> buses[] = {
        {"no agent", fixture.bus.connect("link")},
        {"no bus", QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus.sock"), "nobus")},
    };
    for (const auto& [name, bus] : buses) {
        OVSXPCConnection link(bus, OVSXPCConnection::agentServiceName, 30ms);
        AskingDelegate delegate(link);
        link.connect();
        // The delegate is called even with no agent or bus, so xpcConnected does not prove that
        // anyone will answer.
        EXPECT_EQ(delegate.connectedCount, 1) << name;
        // A count of three takes two reconnections after the first call, which shows that a failed
        // retry leads to another.
        EXPECT_TRUE(waitUntil([&] { return delegate.connectedCount >= 3; })) << name;
        EXPECT_TRUE(delegate.replies.isEmpty()) << name;
    }
    // The fixture closes only "link" and "agent", so this name is released here.
    QDBusConnection::disconnectFromBus("nobus");
}

TEST(LocalAgentLink, OnlyOneReconnectionIsPending) {
    BusFixture fixture("agent-link-pending");
    OVSXPCConnection link(fixture.bus.connect("link"), OVSXPCConnection::agentServiceName, 300ms);
    AskingDelegate delegate(link);
    link.connect();
    link.connect();
    ASSERT_TRUE(waitUntil([&] { return !link.isConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return delegate.connectedCount == 3; }));
    link.setDelegate(nullptr); // asks no more, so nothing further fails
    // 400 ms outlasts the 300 ms delay.
    TestSupport::spin(400);
    EXPECT_EQ(delegate.connectedCount, 3);
}

} // namespace

#include "LocalAgentLinkTest.moc"
