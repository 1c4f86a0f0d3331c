// Bonjour discovery against a real avahi-daemon of the test's own, on loopback or on a private network.
#include "connection/BonjourManager.h"

#include "AvahiTestAnnouncer.h"
#include "AvahiTestDaemon.h"
#include "PrivateNetwork.h"
#include "TestSupport.h"
#include "connection/SocketAddress.h"
#include "connection/VNKDeviceLogger.h"

#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Runs the manager against a private Avahi daemon and checks which services it reports, when, and
// how often. Tests announce or withdraw services, and this delegate keeps what the manager reports
// in three lists: added, models and removed. The manager's services() holds those still being
// resolved, so a service leaves it once it is reported or given up. Negative checks let the event
// loop run for a while and then look for reports that should not be there.
struct RecordingBonjourDelegate : BonjourManagerDelegate {
    std::vector<BonjourService> added;
    std::vector<std::pair<BonjourService, QString>> models;
    std::vector<BonjourService> removed;

    void addBonjourServerWithService(const BonjourService& service) override { added.push_back(service); }
    void setModelOfBonjourServer(const BonjourService& service, const QString& model) override {
        models.emplace_back(service, model);
    }
    void removeServerWithBonjourService(const BonjourService& service) override {
        removed.push_back(service);
    }
};

// The socket addresses a service resolved to.
QList<SocketAddress> addressesOf(const BonjourService& service) {
    QList<SocketAddress> addresses;
    for (const QByteArray& data : service.addresses)
        if (const auto address = SocketAddress::fromData(data))
            addresses.append(*address);
    return addresses;
}

// The lines of the shared log window that contain the text, once the queued appends have landed.
int logLinesContaining(const QString& text) {
    TestSupport::spin(30);
    const QString log = VNKDeviceLogger::sharedLogger().textView()->toPlainText();
    // This counts occurrences in a log that the tests share. Callers therefore use a text unique
    // to their test, or compare with a count taken beforehand.
    return int(log.count(text));
}

class BonjourManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp(), and the test body then does not run.
        if (!AvahiTestDaemon::canRun())
            GTEST_SKIP() << "an avahi-daemon of the test's own needs root";
        VNKDeviceLogger::sharedLogger();
    }

    bool waitForAdded(size_t count) {
        // Accepts more than the count, so a service reported twice does not stall the wait. Tests
        // that care check the exact size afterwards.
        return TestSupport::waitUntil([&] { return delegate.added.size() >= count; });
    }

    RecordingBonjourDelegate delegate;
};

TEST_F(BonjourManagerTest, FindsResolvesAndRemovesTheAnnouncedSimulator) {
    AvahiTestDaemon daemon;
    ASSERT_EQ(daemon.failure(), "");
    EXPECT_EQ(daemon.multicastInterfaces(), QStringList{"lo"});
    // Created after the daemon and thus destroyed before it, while the fixture's delegate outlives
    // both.
    BonjourManager manager(2, &delegate);
    manager.start();

    // Port 0 lets the simulator choose, and the number it really uses is compared below with the
    // one announced.
    const QStringList arguments{"--port", "0", "--name", "Rack 7", "--platform", "2"};
    AnnouncedSimulator simulator = daemon.runAnnouncedSimulator(SIMULATOR_PROGRAM, arguments);
    ASSERT_NE(simulator.port, 0);
    ASSERT_TRUE(waitForAdded(1));
    const BonjourService service = delegate.added.front();
    EXPECT_EQ(service.name, "Rack 7");
    EXPECT_EQ(service.type, "_zuvedavariz._tcp");
    EXPECT_EQ(service.port, simulator.port);
    const QList<SocketAddress> addresses = addressesOf(service);
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses.first().host, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(addresses.first().port, simulator.port);
    EXPECT_EQ(service.txtRecord.value("name"), "Rack 7");
    EXPECT_EQ(service.txtRecord.value("platform"), "2");
    ASSERT_EQ(delegate.models.size(), 1u);
    EXPECT_EQ(delegate.models.front().first, service);
    EXPECT_EQ(delegate.models.front().second, QString::fromUtf8(service.txtRecord.value("model")));
    EXPECT_FALSE(delegate.models.front().second.isEmpty());
    // Reported services are no longer pending.
    EXPECT_TRUE(manager.services().isEmpty());
    EXPECT_EQ(logLinesContaining("bonjour service found - Rack 7 - Rack 7"), 1);

    // Ending the process takes its announcement away, which must lead to a removal.
    simulator.process.reset();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !delegate.removed.empty(); }));
    EXPECT_EQ(delegate.removed.front(), service);
    EXPECT_EQ(logLinesContaining("bonjour service removed - Rack 7"), 1);

    // Announced again, it is found again as the same service.
    simulator = daemon.runAnnouncedSimulator(SIMULATOR_PROGRAM, arguments);
    ASSERT_NE(simulator.port, 0);
    ASSERT_TRUE(waitForAdded(2));
    // The second run asks for port 0 again and may get another port, yet the service must still
    // compare equal to the first one.
    EXPECT_EQ(delegate.added.back(), service);
    EXPECT_EQ(delegate.added.size(), 2u);
}

TEST_F(BonjourManagerTest, WatchesTheTxtRecordUntilItNamesTheAgent) {
    AvahiTestDaemon daemon;
    ASSERT_EQ(daemon.failure(), "");
    BonjourManager manager(2, &delegate);
    manager.start();
    AvahiTestAnnouncer announcer;
    // "name" stands here without a value, which is not enough to report the service.
    ASSERT_TRUE(announcer.announce("nameless", 5109, {"model=Macmini9,1", "name"}));

    // Waits until the addresses are known, so that the missing name is the one thing holding the
    // report back.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const auto pending = manager.services();
        return pending.size() == 1 && !pending.first().addresses.isEmpty();
    }));
    TestSupport::spin(300);
    EXPECT_TRUE(delegate.added.empty());
    EXPECT_TRUE(delegate.models.empty());

    ASSERT_TRUE(announcer.updateTxt({"name=Named at last"}));
    ASSERT_TRUE(waitForAdded(1));
    EXPECT_EQ(delegate.added.front().txtRecord.value("name"), "Named at last");
    // The update replaces the whole record, and the new one has no model, so no model may be
    // reported.
    EXPECT_TRUE(delegate.models.empty());
    EXPECT_TRUE(manager.services().isEmpty());
}

TEST_F(BonjourManagerTest, GivesUpResolvingAtTheDeadline) {
    AvahiTestDaemon daemon;
    ASSERT_EQ(daemon.failure(), "");
    // Its host has no address record: the service is found but never resolves, and Avahi's own resolver
    // gives up after a few seconds, again and again.
    auto publisher = daemon.publish("unreachable", 5109, {"name=Ghost"}, "nowhere.local");
    ASSERT_TRUE(publisher);
    // A short deadline in place of the default, so the test sees the service appear among the
    // pending ones and then drop out unreported.
    BonjourManager manager(2, &delegate, 1500ms);
    manager.start();

    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.services().size() == 1; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.services().isEmpty(); }));
    TestSupport::spin(300);
    EXPECT_TRUE(delegate.added.empty());
}

TEST_F(BonjourManagerTest, KeepsResolvingAfterAvahiGivesUpUntilTheDeadline) {
    AvahiTestDaemon daemon;
    ASSERT_EQ(daemon.failure(), "");
    auto publisher = daemon.publish("slow host", 5109, {"name=Slow"}, "slow-host.local");
    ASSERT_TRUE(publisher);
    // The deadline has to be well above the 7 seconds spent waiting below, or the manager would
    // give up before the address is published.
    BonjourManager manager(2, &delegate, 30s);
    manager.start();

    // The host's address turns up only after Avahi's own resolver has given up once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return manager.services().size() == 1; }));
    TestSupport::spin(7000);
    EXPECT_TRUE(delegate.added.empty());
    auto address = daemon.publishAddress("slow-host.local", "127.0.0.1");
    ASSERT_TRUE(address);
    ASSERT_TRUE(waitForAdded(1));
    const QList<SocketAddress> addresses = addressesOf(delegate.added.front());
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses.first().host, QHostAddress(QHostAddress::LocalHost));
}

TEST_F(BonjourManagerTest, WithoutADaemonLogsOneLineAndBrowsesWhileOneRuns) {
    // Starts the bus without the daemon, so the manager can connect to the bus but finds no Avahi
    // there yet.
    AvahiTestDaemon daemon(AvahiTestDaemon::Start::Bus);
    ASSERT_EQ(daemon.failure(), "");
    BonjourManager manager(2, &delegate);
    // Taken before start(), because earlier tests may have logged the same line.
    const int before = logLinesContaining("Bonjour is waiting for the Avahi daemon");
    manager.start();
    // A second start() must neither log again nor disturb the waiting.
    manager.start();
    EXPECT_EQ(logLinesContaining("Bonjour is waiting for the Avahi daemon"), before + 1);

    ASSERT_TRUE(daemon.startDaemon()) << daemon.failure().toStdString();
    auto publisher = daemon.publish("late agent", 5109, {"name=Late"});
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(waitForAdded(1));

    // The daemon going away takes what it announced with it; browsing comes back with the daemon.
    daemon.stopDaemon();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate.removed.size() == 1; }));
    // One more line for the daemon's departure: before + 1 from the start, before + 2 now.
    EXPECT_EQ(logLinesContaining("Bonjour is waiting for the Avahi daemon"), before + 2);
    ASSERT_TRUE(daemon.startDaemon()) << daemon.failure().toStdString();
    // The new daemon knows nothing of the earlier announcement, so it is published again.
    publisher = daemon.publish("late agent", 5109, {"name=Late"});
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(waitForAdded(2));
}

// A plain TEST without the fixture, so the check for root does not skip it.
TEST(BonjourManager, WithoutASystemBusLogsOneLineAndFindsNothing) {
    VNKDeviceLogger::sharedLogger();
    AvahiTestDaemon nothing(AvahiTestDaemon::Start::Nothing);
    const int before = logLinesContaining("Bonjour is unavailable");
    {
        // The inner block destroys the manager before the final count, so a line logged by stop()
        // or by the destructor would be counted as well.
        RecordingBonjourDelegate delegate;
        BonjourManager manager(2, &delegate);
        manager.start();
        manager.start();
        manager.stop();
        TestSupport::spin(100);
        EXPECT_TRUE(delegate.added.empty());
    }
    EXPECT_EQ(logLinesContaining("Bonjour is unavailable"), before + 1);
}

// On a private network the service is seen on two interfaces and two protocols.
class BonjourOnTwoInterfaces : public BonjourManagerTest {
protected:
    void SetUp() override {
        BonjourManagerTest::SetUp();
        // A skip in the base SetUp() returns from that function alone, so it is checked here
        // before anything is created.
        if (IsSkipped())
            return;
        network = std::make_unique<PrivateNetwork>();
        ASSERT_EQ(network->failure(), "");
        // The network comes first because the daemon is told to use its two interfaces.
        daemon = std::make_unique<AvahiTestDaemon>(
            AvahiTestDaemon::Start::BusAndDaemon,
            QStringList{PrivateNetwork::firstInterface, PrivateNetwork::secondInterface});
        ASSERT_EQ(daemon->failure(), "");
    }
    void TearDown() override {
        // Reverse order of creation: the daemon goes before the interfaces it runs on. This also
        // runs after a skip, when both pointers are still null and reset() does nothing.
        daemon.reset();
        network.reset();
    }

    std::unique_ptr<PrivateNetwork> network;
    std::unique_ptr<AvahiTestDaemon> daemon;
};

TEST_F(BonjourOnTwoInterfaces, ReportsTheServiceOnceUntilItsLastInstanceGoes) {
    BonjourManager manager(2, &delegate);
    manager.start();
    AvahiTestAnnouncer announcer;
    ASSERT_TRUE(announcer.announce("twice seen", 5109, {"name=Twice"}));
    ASSERT_TRUE(waitForAdded(1));
    // Two interfaces times two protocols make four instances. They may turn up one after another,
    // so the later ones get a second to cause a wrong second report.
    TestSupport::spin(1000);
    EXPECT_EQ(delegate.added.size(), 1u);

    // One interface going down takes two of the four instances away.
    QProcess::execute("ip", {"link", "set", PrivateNetwork::firstInterface, "down"});
    TestSupport::spin(1500);
    // Two instances remain on the other interface, so the service still counts as present.
    EXPECT_TRUE(delegate.removed.empty());

    announcer.withdraw();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !delegate.removed.empty(); }));
    // The remaining instances may vanish one by one, and a removal for each of them would show up
    // in this time.
    TestSupport::spin(300);
    EXPECT_EQ(delegate.removed.size(), 1u);
}

TEST_F(BonjourOnTwoInterfaces, ALinkLocalAddressKeepsItsInterfaceAndIsReachable) {
    QTcpServer agent;
    ASSERT_TRUE(agent.listen(QHostAddress::AnyIPv6));
    BonjourManager manager(2, &delegate);
    manager.start();
    AvahiTestAnnouncer announcer;
    // Announcing over IPv6 alone makes the link-local address the one that is reported.
    ASSERT_TRUE(announcer.announce("link local", agent.serverPort(), {"name=Link"}, AVAHI_PROTO_INET6));
    ASSERT_TRUE(waitForAdded(1));

    const QList<SocketAddress> addresses = addressesOf(delegate.added.front());
    ASSERT_EQ(addresses.size(), 1);
    const QHostAddress host = addresses.first().host;
    EXPECT_TRUE(host.isLinkLocal()) << host.toString().toStdString();
    // The scope is expected to be the interface index as a number. Had it been a name, toInt()
    // would give 0, which is no interface's index.
    const int interface = host.scopeId().toInt();
    EXPECT_TRUE(interface == QNetworkInterface::interfaceIndexFromName(PrivateNetwork::firstInterface) ||
                interface == QNetworkInterface::interfaceIndexFromName(PrivateNetwork::secondInterface))
        << host.scopeId().toStdString();

    QTcpSocket client;
    // A link-local address is ambiguous without its interface, so this succeeds only if the scope
    // came through. The agent need not accept, as the system completes the connection for a
    // listening socket.
    client.connectToHost(host, addresses.first().port);
    EXPECT_TRUE(client.waitForConnected(5000)) << client.errorString().toStdString();
}

} // namespace
