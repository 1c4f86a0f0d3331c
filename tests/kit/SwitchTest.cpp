// The on/off switch: its look at each handle position, what a release decides, and the default it binds.
#include "kit/Switch.h"

#include "KitTestSupport.h"
#include "TestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QEvent>

#include <gtest/gtest.h>

namespace {

// The look follows the handle's share of the way from 5 to 25. At 15 that is (15 - 5) / 20 = 0.5,
// so the opacities are half and the tick is turned by 179 * 0.5 = 89.5 degrees. In the alternate
// style the track and tick stay fully visible at both ends, and only the rotation differs.
TEST(Switch, AppearanceFollowsTheHandle) {
    struct Case {
        qreal x;
        bool alternate;
        Switch::Appearance look;
    };
    const Case cases[] = {
        {5, false, {0, 1, 0, 179}}, {25, false, {1, 0, 1, 0}}, {15, false, {0.5, 0.5, 0.5, 89.5}},
        {5, true, {1, 0, 1, 179}},  {25, true, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const Switch::Appearance look = Switch::appearanceAt(c.x, c.alternate);
        EXPECT_DOUBLE_EQ(look.onTrackOpacity, c.look.onTrackOpacity) << c.x << c.alternate;
        EXPECT_DOUBLE_EQ(look.dotOpacity, c.look.dotOpacity) << c.x << c.alternate;
        EXPECT_DOUBLE_EQ(look.tickOpacity, c.look.tickOpacity) << c.x << c.alternate;
        EXPECT_DOUBLE_EQ(look.tickRotation, c.look.tickRotation) << c.x << c.alternate;
    }
}

// A release without movement is a click and turns the switch to the other side: a handle left of
// 15 goes on. After a drag the handle stays on the side where it was let go. Exactly 15 belongs to
// the on side, so a click there turns it off and a drag there turns it on.
TEST(Switch, ReleaseDecision) {
    struct Case {
        bool moved;
        qreal handleX;
        bool on;
    };
    const Case cases[] = {
        {false, 5, true},    {false, 25, false}, {false, 14.9, true}, {false, 15, false},
        {true, 14.9, false}, {true, 15.0, true}, {true, 5, false},    {true, 25, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Switch::stateAfterRelease(c.moved, c.handleX), c.on) << c.moved << " " << c.handleX;
}

TEST(Switch, ClicksToggleAndDragsHoldTheHandleBetweenItsEnds) {
    using KitTestSupport::sendMouse;
    Switch control;
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(control.handleX(), Switch::offX);
    KitTestSupport::click(&control, {50, 20}, {50, 20});
    EXPECT_TRUE(control.isOn());
    // Any point of the control toggles it, not only the handle.
    KitTestSupport::click(&control, {2, 40}, {2, 40});
    EXPECT_FALSE(control.isOn());

    // The handle moves by the distance from the press point, held between offX and onX.
    sendMouse(&control, QEvent::MouseButtonPress, {20, 20});
    sendMouse(&control, QEvent::MouseMove, {-100, 20});
    EXPECT_EQ(control.handleX(), Switch::offX);
    sendMouse(&control, QEvent::MouseMove, {300, 20});
    EXPECT_EQ(control.handleX(), Switch::onX);
    // Overshooting leaves no offset behind: the distance is still taken from the press at 20, so
    // the handle is at 5 + 9.9 = 14.9. That is just short of the middle, and the release leaves
    // the switch off.
    sendMouse(&control, QEvent::MouseMove, {29.9f, 20});
    // The position is given as a float, so 29.9 is not exact.
    EXPECT_NEAR(control.handleX(), 14.9, 1e-4);
    sendMouse(&control, QEvent::MouseButtonRelease, {29.9f, 20});
    EXPECT_FALSE(control.isOn());

    // A drag straight up or down leaves the handle, and the state, where they were.
    for (const bool on : {false, true}) {
        control.setOn(on, false);
        sendMouse(&control, QEvent::MouseButtonPress, {20, 20});
        // Taken for a click, this would flip the state; it has to count as a drag although x is
        // unchanged.
        sendMouse(&control, QEvent::MouseMove, {20, 35});
        sendMouse(&control, QEvent::MouseButtonRelease, {20, 35});
        EXPECT_EQ(control.isOn(), on);
    }
}

TEST(Switch, WritesItsDefaultBeforeItPosts) {
    UserDefaults defaults(TestSupport::freshFolder("switch") + "/settings.plist");
    defaults.setObject(true, "iCloud Sync");
    QObject listener;
    std::vector<bool> seen;
    // Reads the default during the notification, so the list shows the value stored before the
    // post.
    NotificationCenter::defaultCenter().addObserver(
        &listener, "Settings-iCloudChanged", [&] { seen.push_back(defaults.boolForKey("iCloud Sync")); });
    Switch unbound;
    unbound.setNotification("Settings-iCloudChanged");
    KitTestSupport::click(&unbound, {10, 10}, {10, 10});
    EXPECT_TRUE(seen.empty());

    Switch bound;
    bound.setUserDefaults(&defaults);
    bound.setKey("iCloud Sync");
    bound.setNotification("Settings-iCloudChanged");
    // A bound switch takes its state from the stored default, here true, so the click below turns
    // it off.
    EXPECT_TRUE(bound.isOn());
    KitTestSupport::click(&bound, {10, 10}, {10, 10});
    EXPECT_EQ(seen, std::vector<bool>{false});
    // Written out first, so that the second UserDefaults, which reads the same file, shows that
    // the value has reached the disk.
    ASSERT_TRUE(defaults.flush());
    EXPECT_FALSE(UserDefaults(defaults.filePath()).boolForKey("iCloud Sync"));
}

TEST(Switch, AnimatesToItsEndAndRenders) {
    Switch control;
    control.resize(62, 42);
    KitTestSupport::savePicture(&control, "switch-off");
    control.setOn(true);
    // The state changes at once, but the drawn handle only travels toward its end, so it is still
    // short of onX here.
    EXPECT_LT(control.shownHandleX(), Switch::onX);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return control.shownHandleX() == Switch::onX; }));
    const QImage on = KitTestSupport::render(&control);
    KitTestSupport::savePicture(&control, "switch-on");
    // The track shows blue under the handle's old place.
    const QColor track = on.pixelColor(12, 21);
    EXPECT_GT(track.blue(), track.red() + 60);
    control.setAlternate(true);
    // Without animation the handle is at its end at once, and the picture needs no wait.
    control.setOn(false, false);
    KitTestSupport::savePicture(&control, "switch-alternate-off");
}

} // namespace
