#include "kit/ZADWindow.h"

#include "TestSupport.h"
#include "kit/ZADWindowButton.h"
#include "kit/ZADWindowControls.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Counts the messages it gets; optionally resizes the window from its resize message.
class CountingDelegate : public ZADWindowDelegate {
public:
    void windowDidResize(ZADWindow* window) override {
        ++resizes;
        if (resizeAgain)
            window->resize(window->width() + 10, window->height());
    }
    void windowDidBecomeKey(ZADWindow*) override { ++becameKey; }
    int resizes = 0;
    int becameKey = 0;
    bool resizeAgain = false;
};

} // namespace

TEST(ZADWindow, TitleBarHeightIsAtLeastTheUsualOneAndTheContentKeepsItsSize) {
    ZADWindow window;
    window.resize(800, 600);
    window.show();
    EXPECT_EQ(window.titleBarHeight(), 0);
    const QSize content = window.contentView()->size();

    window.setTitleBarHeight(10);
    EXPECT_EQ(window.titleBarHeight(), ZADWindow::defaultTitleBarHeight());
    EXPECT_EQ(window.contentView()->size(), content);

    window.setTitleBarHeight(42);
    window.setTitleBarHeight(42);
    EXPECT_EQ(window.titleBarHeight(), 42);
    EXPECT_EQ(window.titleBarView()->geometry(), QRect(0, 0, 800, 42));
    EXPECT_EQ(window.contentView()->geometry(), QRect(QPoint(0, 42), content));
    EXPECT_EQ(window.height(), 42 + content.height());
}

TEST(ZADWindow, TrafficLightsAreCentredAndAMarginWaitsForTheNextLayout) {
    ZADWindow window;
    window.resize(800, 600);
    window.show();
    window.setTitleBarHeight(42);
    ZADWindowControls* controls = window.controls();
    EXPECT_EQ(controls->y(), (42 - ZADWindowButton::size) / 2);
    EXPECT_EQ(controls->zoom()->x() - controls->min()->x(), ZADWindowButton::size + 6);

    window.setTrafficLightButtonsLeftMargin(window.trafficLightButtonsLeftMargin() + 2);
    const int oldX = controls->x();
    EXPECT_EQ(controls->x(), oldX);
    window.resize(900, 600);
    EXPECT_EQ(controls->x(), oldX + 2);

    window.setTrafficLightButtonsTopMargin(3);
    window.setCenterTrafficLightButtons(false);
    EXPECT_EQ(controls->y(), 3);
}

TEST(ZADWindow, DelegateIsTheProgramsAndMessagesDoNotRecurse) {
    ZADWindow window;
    EXPECT_EQ(window.delegate(), nullptr);
    window.show();
    CountingDelegate delegate;
    window.setDelegate(&delegate);
    EXPECT_EQ(window.delegate(), &delegate);

    window.resize(500, 400);
    EXPECT_EQ(delegate.resizes, 1);
    // The delegate resizes from inside its message: the window still lays out, but the message is not
    // handed on a second time.
    delegate.resizeAgain = true;
    window.resize(600, 400);
    EXPECT_EQ(window.width(), 610);
    EXPECT_EQ(delegate.resizes, 2);
    EXPECT_EQ(window.titleBarView()->width(), 610);
    window.setDelegate(nullptr);
}

TEST(ZADWindow, ZoomLightTogglesFullScreenAndForgetsThePointer) {
    ZADWindow window;
    window.hoverResetDelay = std::chrono::milliseconds(10);
    window.resize(500, 400);
    window.show();
    window.controls()->setMouseInside(true);

    window.customZoom(Qt::NoModifier);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(window.controls()->min()->isEnabled());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !window.controls()->mouseInside(); }));

    window.customZoom(Qt::NoModifier);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.controls()->min()->isEnabled());

    window.customZoom(Qt::AltModifier);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());
}

TEST(ZADWindow, TrafficLightsShowTheirSignsOnlyWhileThePointerIsOverTheGroup) {
    ZADWindow window;
    ZADWindowButton* close = window.controls()->close();
    EXPECT_FALSE(close->showsSign());
    window.controls()->setMouseInside(true);
    EXPECT_TRUE(close->showsSign());
    window.controls()->min()->setEnabled(false);
    EXPECT_FALSE(window.controls()->min()->showsSign());
    EXPECT_NE(window.controls()->min()->discColor(), close->discColor());
}

TEST(ZADWindow, FrameIsKeptUnderItsNameAndRestored) {
    const QString folder = TestSupport::freshFolder("window-frame");
    UserDefaults defaults(folder + "/defaults.plist");
    {
        ZADWindow window;
        window.show();
        window.setFrameAutosaveName("orvix", defaults);
        window.setGeometry(40, 50, 700, 500);
    }
    EXPECT_EQ(defaults.stringForKey("Window Frame orvix"), "40 50 700 500");

    ZADWindow again;
    again.resize(300, 200);
    again.setFrameAutosaveName("orvix", defaults);
    EXPECT_EQ(again.geometry(), QRect(40, 50, 700, 500));

    // A damaged entry changes nothing.
    defaults.setObject("40 fifty", "Window Frame other");
    ZADWindow other;
    other.resize(300, 200);
    other.setFrameAutosaveName("other", defaults);
    EXPECT_EQ(other.size(), QSize(300, 200));
}
