/*
 * Drives real windows through resizing, zooming, saving their frame and swapping views, and checks
 * where the title bar, the window buttons and the content end up. Most tests show the window first
 * and then change one setting at a time, since some changes take effect at once and others wait
 * for the next layout. Sizes are tied together by one sum: the window's height is the title bar's
 * height plus the content's. Effects that come from timers or posted events are waited for or sent
 * by hand before they are checked.
 */
#include "kit/ZADWindow.h"

#include "TestSupport.h"
#include "kit/Autoresizing.h"
#include "kit/NSViewColored.h"
#include "kit/ZADWindowButton.h"
#include "kit/ZADWindowControls.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Counts the messages it gets; optionally resizes the window from its resize message.
class CountingDelegate : public ZADWindowDelegate {
public:
    // Counts before resizing, so a nested message would show up as an extra count. Without a guard
    // in the window, resizeAgain would make this call itself without end.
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
    // Until a height has been set, the reported value is 0 and not the usual height.
    EXPECT_EQ(window.titleBarHeight(), 0);
    const QSize content = window.contentView()->size();

    // 10 is less than the usual height and is raised to it. The content keeps its size, so the
    // window has to grow instead.
    window.setTitleBarHeight(10);
    EXPECT_EQ(window.titleBarHeight(), ZADWindow::defaultTitleBarHeight());
    EXPECT_EQ(window.contentView()->size(), content);

    // Setting the same height twice must not add the growth a second time.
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
    // Neighbouring buttons are one button width plus a gap of 6 apart.
    EXPECT_EQ(controls->zoom()->x() - controls->min()->x(), ZADWindowButton::size + 6);

    window.setTrafficLightButtonsLeftMargin(window.trafficLightButtonsLeftMargin() + 2);
    const int oldX = controls->x();
    EXPECT_EQ(controls->x(), oldX);
    // The resize brings the layout that puts the new left margin into effect, and the buttons move
    // by the 2 points added.
    window.resize(900, 600);
    EXPECT_EQ(controls->x(), oldX + 2);

    window.setTrafficLightButtonsTopMargin(3);
    // With centring off, the top margin of 3 becomes the position. This needs no resize, unlike
    // the left margin.
    window.setCenterTrafficLightButtons(false);
    EXPECT_EQ(controls->y(), 3);
}

TEST(ZADWindow, DelegateIsTheProgramsAndMessagesDoNotRecurse) {
    ZADWindow window;
    EXPECT_EQ(window.delegate(), nullptr);
    window.show();
    CountingDelegate delegate;
    // Set after show(), so that resizes caused by showing the window are not counted.
    window.setDelegate(&delegate);
    EXPECT_EQ(window.delegate(), &delegate);

    window.resize(500, 400);
    EXPECT_EQ(delegate.resizes, 1);
    // The delegate resizes from inside its message: the window still lays out, but the message is not
    // handed on a second time.
    delegate.resizeAgain = true;
    // The delegate widens the window from 600 to 610 inside its message. The count goes from 1 to
    // 2 and not to 3, yet the title bar is 610 wide, so the nested resize was laid out.
    window.resize(600, 400);
    EXPECT_EQ(window.width(), 610);
    EXPECT_EQ(delegate.resizes, 2);
    EXPECT_EQ(window.titleBarView()->width(), 610);
    // The delegate is declared after the window and destroyed before it, so it must be taken off
    // while it still exists.
    window.setDelegate(nullptr);
}

TEST(ZADWindow, ZoomLightTogglesFullScreenAndForgetsThePointer) {
    // The pointer away from the lights in every state of the window: over them, the enter that showing the
    // window queues may come after the reset and rightly light them again.
    const QPoint pointer = QCursor::pos();
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    ZADWindow window;
    // Shortened so that the wait below ends quickly.
    window.hoverResetDelay = std::chrono::milliseconds(10);
    window.resize(500, 400);
    window.show();
    // Set by hand, as the pointer is elsewhere; this gives the delayed reset something to clear.
    window.controls()->setMouseInside(true);

    window.customZoom(Qt::NoModifier);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(window.controls()->min()->isEnabled());
    // The reset runs on a timer after the zoom, so the state has to be polled.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !window.controls()->mouseInside(); }));

    window.customZoom(Qt::NoModifier);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.controls()->min()->isEnabled());

    // With Alt held, the same button maximizes the window instead of taking it to full screen.
    window.customZoom(Qt::AltModifier);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());
    // Puts the pointer back for whatever runs next. The checks above do not stop the test on
    // failure, so this line is reached.
    QCursor::setPos(pointer);
}

TEST(ZADWindow, TrafficLightsShowTheirSignsOnlyWhileThePointerIsOverTheGroup) {
    ZADWindow window;
    ZADWindowButton* close = window.controls()->close();
    EXPECT_FALSE(close->showsSign());
    window.controls()->setMouseInside(true);
    EXPECT_TRUE(close->showsSign());
    // A disabled button shows no sign even with the pointer over the group, and its disc has
    // another colour.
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
        // Set after the name, so this is the frame that is saved, written as x, y, width and
        // height.
        window.setGeometry(40, 50, 700, 500);
    }
    EXPECT_EQ(defaults.stringForKey("Window Frame orvix"), "40 50 700 500");

    ZADWindow again;
    // A size different from the saved one, so that the restored frame can be told from the
    // window's own.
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

TEST(ZADWindow, ReplacingTheContentViewMovesItsSubviewsAndHowTheyFollowItsSize) {
    ZADWindow window;
    window.resize(600, 400);
    window.show();
    window.setTitleBarHeight(42);
    // Becomes null when the old view is deleted, which the last check relies on.
    QPointer<QWidget> content = window.contentView();
    // The content kept its height of 372 when the bar grew to 42, so the window is now 414 high.
    // The frames below are built on these numbers, hence the assertion.
    ASSERT_EQ(content->geometry(), QRect(0, 42, 600, 372));
    auto* list = new QWidget(content);
    Autoresizing::setFrame(list, QRect(0, 0, 200, 372), Autoresizing::HeightSizable);
    auto* page = new QWidget(content);
    Autoresizing::setFrame(page, QRect(200, 0, 400, 372),
                           Autoresizing::WidthSizable | Autoresizing::HeightSizable);
    // Moving a widget to a new parent hides it in Qt, so whoever shows the moved views again must
    // leave out those that were hidden before.
    auto* hidden = new QWidget(content);
    hidden->hide();

    auto* replacement = new NSViewColored;
    // Deliberately far too small: although the call asks for no resizing, a content view is still
    // fitted to the content area.
    replacement->resize(10, 10);
    window.replaceSubview(content, replacement, false);
    EXPECT_EQ(window.contentView(), replacement);
    EXPECT_EQ(replacement->parentWidget(), &window);
    EXPECT_EQ(replacement->geometry(), QRect(0, 42, 600, 372)) << "the content view fills the content area";
    EXPECT_EQ(replacement->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly),
              (QList<QWidget*>{list, page, hidden}));
    EXPECT_EQ(page->geometry(), QRect(200, 0, 400, 372));
    EXPECT_TRUE(hidden->isHidden());

    // The content becomes 700 x (500 - 42) = 700 x 458. The list follows in height alone; the page
    // also takes the 100 points of extra width, from 400 to 500.
    window.resize(700, 500);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return replacement->size() == QSize(700, 458); }));
    EXPECT_EQ(list->geometry(), QRect(0, 0, 200, 458));
    EXPECT_EQ(page->geometry(), QRect(200, 0, 500, 458));
    // Deferred deletions wait for the event loop, so they are sent here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(content.isNull()) << "the old view goes";
}

TEST(ZADWindow, ReplacingAnotherViewKeepsItsPlaceAmongItsSiblings) {
    // Static because a message handler is a plain function pointer: the lambda may not capture,
    // and a local variable would be out of its reach. It outlives the test, so it is cleared first
    // in case the test runs again.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings.append(message); });
    ZADWindow window;
    window.resize(800, 600);
    QWidget* bar = window.titleBarView();
    auto* before = new QWidget(bar);
    auto* label = new QWidget(bar);
    label->setGeometry(100, 5, 300, 22);
    auto* after = new QWidget(bar);
    auto* inside = new QWidget(label);
    inside->setGeometry(1, 2, 3, 4);
    // A layout on a view inside the label is enough to bring the warning checked below.
    new QHBoxLayout(new QWidget(label));

    // This form creates the new view itself and gives it the old one's frame.
    auto* colored = window.replaceSubview<NSViewColored>(label);
    // The previous handler comes back before the checks, so their output does not land in the
    // list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(colored->parentWidget(), bar);
    EXPECT_EQ(colored->geometry(), QRect(100, 5, 300, 22));
    EXPECT_EQ(inside->parentWidget(), colored);
    EXPECT_EQ(inside->geometry(), QRect(1, 2, 3, 4));
    // Qt keeps child widgets in stacking order, so a position in this list is also a position in
    // the stack.
    const QList<QWidget*> siblings = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(siblings.indexOf(colored), siblings.indexOf(after) - 1) << "stacked where the old view was";
    EXPECT_LT(siblings.indexOf(before), siblings.indexOf(colored));
    EXPECT_EQ(warnings,
              QStringList{"WARNING: [ZADWindow replaceSubview] does not work yet with NSView instances, "
                          "that use auto-layout."});

    // Without resizing the new view keeps its own frame.
    auto* plain = new QWidget;
    plain->setGeometry(5, 6, 50, 20);
    window.replaceSubview(colored, plain, false);
    EXPECT_EQ(plain->parentWidget(), bar);
    EXPECT_EQ(plain->geometry(), QRect(5, 6, 50, 20));
    EXPECT_EQ(inside->parentWidget(), plain);
}
