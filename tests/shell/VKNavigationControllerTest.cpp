/*
 * Drives a navigation controller through pushes, pops, resizing and removal of its pages, and
 * checks the stack, the page views, the title and the back button after each step. The fixture
 * supplies a title bar and a 400 by 300 frame, and its pages count their back actions and
 * removals. A push of duration 0 finishes before it returns, while an animated one starts in the
 * next turn of the event loop, so those tests run the loop before they look at the result. While a
 * transition is active, further pushes are refused.
 */
#include "shell/VKNavigationController.h"

#include "TestSupport.h"
#include "kit/LeftEdgeConstraint.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "kit/ViewAnimation.h"
#include "panels/VKViewController.h"
#include "shell/VKNavigationControllerDelegate.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A page that counts how often the navigation dropped it and how often its back action ran.
class CountingPage : public VKViewController {
public:
    explicit CountingPage(const QString& title) {
        setTitle(title);
        // The counter stands in for whatever a real page does on back, so a test can tell a pop by
        // the back button from one made by the program.
        setBackAction(VNKTargetItem(this, [this](const QVariant&) { ++backActions; }));
    }
    void willRemoveFromNavigationController(VKNavigationController*) override { ++removals; }
    int removals = 0;
    int backActions = 0;
};

class RecordingDelegate : public VKNavigationControllerDelegate {
public:
    // Keeps the titles in the order the pages were reported as shown, so a missing or repeated
    // report would be visible.
    void navigationControllerDidShowViewController(VKNavigationController*, VKViewController* page) override {
        shown << page->title();
    }
    QStringList shown;
};

class NavigationTest : public testing::Test {
protected:
    // The label and the button are children of the title bar, which deletes them. The origin given
    // to the navigation equals the button's own x, 165, so its resting place is the same before
    // and after a transition.
    NavigationTest() {
        titleBar.resize(600, 42);
        titleLabel = new NSLabel(&titleBar);
        backButton = new VNKButton(&titleBar);
        backButton->setGeometry(165, 7, 44, 28);
        backButton->hide();
        navigation.setTitleLabel(titleLabel);
        navigation.setBackButton(backButton);
        navigation.setBackButtonOrigin(165);
        navigation.setFrame(QRect(0, 0, 400, 300));
        navigation.view()->show();
    }

    // Waits for both flags, because a transition counts as over only when nothing is moving and
    // the navigation accepts pushes again. False means the wait ran out.
    bool settled() {
        return TestSupport::waitUntil([this] { return !navigation.active() && !navigation.animating(); });
    }
    QWidget* shownView() {
        const QList<VKViewController*> pages = navigation.viewControllers();
        return pages.isEmpty() ? nullptr : pages.last()->view();
    }

    RecordingDelegate delegate;
    VKNavigationController navigation{&delegate};
    QWidget titleBar;
    NSLabel* titleLabel;
    VNKButton* backButton;
    // Declared after the navigation, so the pages are destroyed first, while the navigation that
    // lists them still exists.
    CountingPage root{"Root"};
    CountingPage details{"Details"};
    CountingPage other{"Other"};
};

} // namespace

TEST_F(NavigationTest, AnInstantPushCompletesBeforeItReturns) {
    navigation.pushViewController(&root, 0);
    EXPECT_FALSE(navigation.active());
    EXPECT_EQ(titleLabel->text(), "Root");
    EXPECT_EQ(root.view()->geometry(), QRect(0, 0, 400, 300));
    // The bottom page has nothing to go back to, so the button appears only with the second page.
    EXPECT_TRUE(backButton->isHidden());
    EXPECT_EQ(delegate.shown, QStringList{"Root"});

    navigation.pushViewController(&details, 0);
    EXPECT_EQ(titleLabel->text(), "Details");
    EXPECT_FALSE(backButton->isHidden());
    EXPECT_EQ(backButton->x(), 165);
    EXPECT_EQ(ViewAnimation::alpha(backButton), 1.0);
    // A covered page stays on the stack but is hidden.
    EXPECT_TRUE(root.view()->isHidden());

    // Already on the stack: nothing changes.
    navigation.pushViewController(&root, 0);
    EXPECT_EQ(navigation.viewControllers(), (QList<VKViewController*>{&root, &details}));
    EXPECT_EQ(titleLabel->text(), "Details");
}

TEST_F(NavigationTest, AnAnimatedPushSlidesInOneTurnLaterAndBlocksOthersWhileItRuns) {
    navigation.pushViewController(&root, 0);
    navigation.pushViewController(&details, 0.2f);
    // On the stack at once, but nothing moves until the next turn.
    EXPECT_EQ(navigation.viewControllers().size(), 2);
    EXPECT_FALSE(navigation.active());
    // A second push in the same turn is accepted too.
    navigation.pushViewController(&other, 0.2f);
    EXPECT_EQ(navigation.viewControllers().size(), 3);

    // Runs the queued start of the slide. The checks that follow see its first position, with the
    // button at 165 + 50 = 215.
    QCoreApplication::processEvents();
    EXPECT_TRUE(navigation.active());
    // The back button comes in from 50 points right of its place, faded out.
    EXPECT_EQ(backButton->x(), 165 + VKNavigationController::backButtonTravel);
    EXPECT_EQ(ViewAnimation::alpha(backButton), 0.0);
    CountingPage late("Late");
    // Refused because a transition is active; a duration of 0 makes no difference. The stack stays
    // at three pages.
    navigation.pushViewController(&late, 0);
    EXPECT_EQ(navigation.viewControllers().size(), 3);

    // Both animated pushes have ended by now, with the last one on top.
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownView()->pos(), QPoint(0, 0));
    EXPECT_EQ(backButton->x(), 165);
    EXPECT_EQ(ViewAnimation::alpha(backButton), 1.0);
    EXPECT_EQ(titleLabel->text(), "Other");
}

TEST_F(NavigationTest, PopRunsTheLeavingPagesBackActionAndDropsIt) {
    navigation.pushViewController(&root, 0);
    // One page: the back button's pop does nothing, and runs no back action.
    navigation.pop();
    EXPECT_EQ(navigation.viewControllers().size(), 1);
    EXPECT_EQ(root.backActions, 0);

    navigation.pushViewController(&details, 0);
    // Popping to the page that is shown does nothing either.
    navigation.popToViewController(&details, 0);
    EXPECT_EQ(details.backActions, 0);

    // Unlike an animated push, pop() is already active when it returns, and the page leaves the
    // stack only when the slide is over.
    navigation.pop();
    EXPECT_EQ(details.backActions, 1);
    EXPECT_TRUE(navigation.active());
    ASSERT_TRUE(settled());
    EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&root});
    EXPECT_EQ(details.removals, 1);
    // The navigation lets go of the view but does not delete the page, which belongs to the
    // fixture and is pushed again below.
    EXPECT_EQ(details.view()->parentWidget(), nullptr);
    EXPECT_EQ(root.view()->pos(), QPoint(0, 0));
    EXPECT_TRUE(root.view()->isVisible());
    EXPECT_TRUE(backButton->isHidden());
    // The hidden button is left at its starting offset, 215, ready to slide in at the next push.
    EXPECT_EQ(backButton->x(), 165 + VKNavigationController::backButtonTravel);
    EXPECT_EQ(titleLabel->text(), "Root");

    // A pop that the program makes (not the back button) runs no back action.
    navigation.pushViewController(&details, 0);
    // Takes effect at once: the stack is checked without waiting. The count stays at 1, from the
    // earlier pop().
    navigation.popToRootViewController();
    EXPECT_EQ(details.backActions, 1);
    EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&root});
}

TEST_F(NavigationTest, PoppingAnEmptyStackDoesNothing) {
    navigation.pop();
    navigation.popToRootViewController();
    navigation.popViewController(0.5f);
    navigation.popToViewController(&root, 0);
    EXPECT_TRUE(navigation.viewControllers().isEmpty());
    EXPECT_FALSE(navigation.active());
    EXPECT_EQ(root.view()->parentWidget(), nullptr);
}

// A server that drops while its details page slides in empties the stack and pushes the reconnecting
// page at once: that page must show, and the old slide must not come back later.
TEST_F(NavigationTest, RemovingEveryPageCancelsAPendingOrRunningTransition) {
    // The first pass clears the stack before the event loop has turned, so the slide is still
    // queued; the second waits until it is moving.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "pending");
        navigation.removeAllViewControllers();
        navigation.pushViewController(&root, 0);
        // Long enough that a busy machine still finds the slide under way.
        const float duration = running ? 1.0f : 0.3f;
        navigation.pushViewController(&details, duration);
        if (running) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return navigation.animating(); }));
        }
        // This must also end the active state. Otherwise the push below would be refused, as a
        // push during a slide is.
        navigation.removeAllViewControllers();
        EXPECT_EQ(root.view()->parentWidget(), nullptr);
        navigation.pushViewController(&other, 0);
        EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&other});
        EXPECT_FALSE(navigation.active());
        EXPECT_EQ(titleLabel->text(), "Other");

        // Past the time the slide would have ended.
        TestSupport::spin(int(duration * 1000) + 100);
        EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&other});
        EXPECT_EQ(other.view()->geometry(), QRect(0, 0, 400, 300));
        EXPECT_TRUE(other.view()->isVisible());
        EXPECT_EQ(details.view()->parentWidget(), nullptr);
        EXPECT_EQ(titleLabel->text(), "Other");
        EXPECT_TRUE(backButton->isHidden());
    }
}

TEST_F(NavigationTest, PagesFollowTheSizeAndADestroyedPageLeavesTheStack) {
    // Held by pointer so that the test can destroy the page while it is on the stack.
    auto transient = std::make_unique<CountingPage>("Transient");
    navigation.pushViewController(&root, 0);
    navigation.pushViewController(transient.get(), 0);
    navigation.setFrame(QRect(250, 0, 500, 350));
    // The frame's x of 250 places the navigation's own view; pages are placed inside it, so they
    // stay at 0, 0. The covered page is resized too, or it would have the old size when it is
    // shown again.
    EXPECT_EQ(transient->view()->geometry(), QRect(0, 0, 500, 350));
    EXPECT_EQ(root.view()->size(), QSize(500, 350));

    transient.reset();
    EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&root});
}

TEST_F(NavigationTest, LeftConstraintsFollowThePagesInAutolayoutModeAndAPopSetsTheShownOnes) {
    for (const bool autolayout : {false, true}) {
        SCOPED_TRACE(autolayout ? "autolayout" : "frames");
        navigation.removeAllViewControllers();
        // The mode is changed while the stack is empty, so no page is laid out half in one mode
        // and half in the other.
        navigation.autolayout = autolayout;
        // Each pass starts with fresh constraints at 7, a value that the navigation does not set
        // itself, so an untouched constraint can be told from one set to 0 or -400.
        for (CountingPage* page : {&root, &details, &other})
            page->setLeftConstraint(std::make_unique<LeftEdgeConstraint>(page->view(), 7));
        navigation.pushViewController(&root, 0);
        navigation.pushViewController(&details, 0);
        EXPECT_EQ(details.leftConstraint()->constant(), autolayout ? 0 : 7);
        // In autolayout mode the covered page is moved one frame width, 400, to the left; in
        // frames mode a push leaves the constraints alone.
        EXPECT_EQ(root.leftConstraint()->constant(), autolayout ? -400 : 7);
        navigation.pushViewController(&other, 0);

        navigation.popToRootViewController();
        // In frames mode the pop still puts the page about to be shown at -400 and nothing sets it
        // back, while the popped pages keep their 7. In autolayout mode the root goes on from -400
        // to 0, and the popped pages end at -400.
        EXPECT_EQ(root.leftConstraint()->constant(), autolayout ? 0 : -400) << "set before every pop";
        EXPECT_EQ(other.leftConstraint()->constant(), autolayout ? -400 : 7);
        EXPECT_EQ(details.leftConstraint()->constant(), autolayout ? -400 : 7);
        EXPECT_EQ(root.view()->pos(), QPoint(0, 0));
        EXPECT_EQ(navigation.viewControllers(), QList<VKViewController*>{&root});
    }
}
