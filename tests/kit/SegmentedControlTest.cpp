// The two-position control: each click flips it, and a bound one writes before it posts.
#include "kit/SegmentedControl.h"

#include "KitTestSupport.h"
#include "TestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// The scales are 1 and 0 when the left half is shown and 0 and 1 for the right. Comparing exactly
// is fine because only a control at rest has to match.
bool settled(const SegmentedControl& control, qreal left) {
    return control.leftScale() == left && control.rightScale() == 1 - left;
}

TEST(SegmentedControl, ShowsTheLeftHalfForAnythingButOne) {
    for (const int index : {0, 2, -1}) {
        SegmentedControl control;
        control.setSelectedIndex(index);
        control.updateState();
        EXPECT_TRUE(settled(control, 1)) << index;
    }
    SegmentedControl control;
    control.setSelectedIndex(1);
    EXPECT_TRUE(settled(control, 1)); // stored only, until updateState
    control.updateState();
    // The change to the right half takes time, so the test waits; the left half is shown from the
    // start and needs no wait above.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return settled(control, 0); }));
    KitTestSupport::savePicture(&control, "segmented-right");
}

TEST(SegmentedControl, ClickFlipsAndABoundOneWritesBeforePosting) {
    UserDefaults defaults(TestSupport::freshFolder("segmented") + "/settings.plist");
    QObject listener;
    std::vector<qint64> seen;
    // The listener reads the default while it is being notified, so the list records what was
    // already stored at that moment.
    NotificationCenter::defaultCenter().addObserver(&listener, "Settings-TemperatureChanged", [&] {
        seen.push_back(defaults.integerForKey("Temperature Type"));
    });

    SegmentedControl unbound;
    unbound.setNotification("Settings-TemperatureChanged");
    KitTestSupport::click(&unbound, {10, 10}, {10, 10});
    // Without defaults and a key the click still flips the index, but nothing is posted.
    EXPECT_EQ(unbound.selectedIndex(), 1);
    EXPECT_TRUE(seen.empty());

    SegmentedControl bound;
    bound.setUserDefaults(&defaults);
    bound.setKey("Temperature Type");
    bound.setNotification("Settings-TemperatureChanged");
    // An index of 2 counts as left, so the first click goes to 1 and the second to 0, which gives
    // the list {1, 0}.
    bound.setSelectedIndex(2);
    bound.updateState();
    KitTestSupport::click(&bound, {100, 10}, {500, 500}); // released outside: still a flip
    EXPECT_EQ(bound.selectedIndex(), 1);
    KitTestSupport::click(&bound, {10, 10}, {10, 10});
    EXPECT_EQ(bound.selectedIndex(), 0);
    EXPECT_EQ(seen, (std::vector<qint64>{1, 0}));
    KitTestSupport::savePicture(&bound, "segmented-left");
}

} // namespace
