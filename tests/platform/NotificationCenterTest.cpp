/*
 * Checks that a post reaches the handlers registered under its name, and that registrations end
 * with removal or with the observer's destruction. Handlers count their calls, so a stale
 * registration shows as a wrong count.
 */
#include "platform/NotificationCenter.h"

#include <QObject>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(NotificationCenter, DeliversByNameAndForgetsObserversThatGoAway) {
    NotificationCenter center;
    int temperature = 0;
    int cloud = 0;
    auto observer = std::make_unique<QObject>();
    center.addObserver(observer.get(), "Settings-TemperatureChanged", [&] { ++temperature; });
    center.addObserver(observer.get(), "Settings-iCloudChanged", [&] { ++cloud; });

    center.postNotificationName("Settings-TemperatureChanged");
    EXPECT_EQ(temperature, 1);
    EXPECT_EQ(cloud, 0);

    observer.reset();
    center.postNotificationName("Settings-TemperatureChanged");
    center.postNotificationName("Settings-iCloudChanged");
    EXPECT_EQ(temperature, 1);
    EXPECT_EQ(cloud, 0);
}

TEST(NotificationCenter, AHandlerMayRemoveObserversWhileAPostIsRunning) {
    NotificationCenter center;
    QObject first;
    QObject second;
    int secondCalls = 0;
    // The first handler removes the second observer before its turn comes, so the running post
    // must skip a registration that was there when it began.
    center.addObserver(&first, "changed", [&] { center.removeObserver(&second); });
    center.addObserver(&second, "changed", [&] { ++secondCalls; });
    center.postNotificationName("changed");
    EXPECT_EQ(secondCalls, 0);

    // With the first handler gone, nothing removes the new registration; a count of 2 would mean
    // the old one had survived.
    center.removeObserver(&first, "changed");
    center.addObserver(&second, "changed", [&] { ++secondCalls; });
    center.postNotificationName("changed");
    EXPECT_EQ(secondCalls, 1);
}

TEST(NotificationCenter, AnObserverMayOutliveItsCenter) {
    auto observer = std::make_unique<QObject>();
    {
        NotificationCenter center;
        center.addObserver(observer.get(), "changed", [] {});
    }
    // The center is already destroyed, so the observer's end must not reach back into it.
    observer.reset();
}

} // namespace
