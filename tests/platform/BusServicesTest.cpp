// The desktop services reached over D-Bus: the login manager's idle lock and notifications between
// programs, each against a bus of the test's own.
#include "../connection/PrivateBus.h"
#include "TestSupport.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/ProcessActivity.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Stands in for the login manager: hands out one end of a pipe as the lock.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Before Inhibit has run both ends are -1, and close then merely fails without touching an
    // open descriptor.
    ~FakeLoginManager() override {
        for (int fd : pipeEnds)
            ::close(fd);
    }
    QStringList arguments;
    int pipeEnds[2] = {-1, -1};

public slots:
    // ExportAllSlots puts this slot on the bus under its own name, so the name and the argument
    // types are what the caller's message has to match.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        // Written on the thread that runs the event loop, the same one that polls it in waitUntil.
        arguments = {what, who, why, mode};
        if (::pipe(pipeEnds) != 0)
            return {};
        // QDBusUnixFileDescriptor duplicates the descriptor, so this object still has its own copy
        // to close in the destructor.
        return QDBusUnixFileDescriptor(pipeEnds[0]);
    }
};

} // namespace

TEST(ProcessActivity, HoldsTheLoginManagersIdleLock) {
    PrivateBus bus("login-manager");
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection service = bus.connect("login-service");
    FakeLoginManager manager;
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(ProcessActivity::loginService));

    QDBusConnection client = bus.connect("login-client");
    // The bus answers on its own thread; this thread's loop serves the fake meanwhile.
    std::unique_ptr<ProcessActivity> activity;
    std::thread caller([&] { activity = std::make_unique<ProcessActivity>(client, "No Sleepy"); });
    TestSupport::waitUntil([&] { return !manager.arguments.isEmpty(); });
    // The join comes before activity is read, as the other thread assigns it.
    caller.join();
    // value() returns an empty string when the list is too short, so a call that never came fails
    // the comparison instead of stopping the program.
    EXPECT_EQ(manager.arguments.value(0), "idle");
    EXPECT_EQ(manager.arguments.value(2), "No Sleepy");
    EXPECT_EQ(manager.arguments.value(3), "block");
    EXPECT_TRUE(activity->isHeld());
}

TEST(ProcessActivity, WithoutALoginManagerOrABusHoldsNothing) {
    PrivateBus bus("no-login-manager");
    EXPECT_FALSE(ProcessActivity(bus.connect("lonely"), "No Sleepy").isHeld());
    // A QDBusConnection made from a name that was not connected is a disconnected one, which
    // covers the case of no bus at all.
    EXPECT_FALSE(ProcessActivity(QDBusConnection("never-connected"), "No Sleepy").isHeld());
}

TEST(DistributedNotificationCenter, HearsOnlyItsNotificationFromAnyProgram) {
    PrivateBus bus("notifications");
    DistributedNotificationCenter center(bus.connect("listener"));
    int updates = 0;
    // The observer is in place before anything is sent: the bus does not keep signals for later
    // listeners.
    ASSERT_TRUE(center.addObserver("ZuvedAvarizSocketUpdated", [&] { ++updates; }));

    QDBusConnection other = bus.connect("sender");
    // The unwanted name goes first. One sender's messages arrive in order, so it has been
    // delivered by the time the wanted one is counted.
    for (const char* name : {"SomethingElse", "ZuvedAvarizSocketUpdated"})
        other.send(QDBusMessage::createSignal(DistributedNotificationCenter::path,
                                              DistributedNotificationCenter::interface, name));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return updates == 1; }));
    // Runs the loop a little longer, so that a second delivery would show as a count of 2.
    TestSupport::spin(50);
    EXPECT_EQ(updates, 1);

    DistributedNotificationCenter offline{QDBusConnection("never-connected")};
    // Without a bus the observer is refused by the return value.
    EXPECT_FALSE(offline.addObserver("ZuvedAvarizSocketUpdated", [] {}));
}

#include "BusServicesTest.moc"
