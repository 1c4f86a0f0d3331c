// The coloured view: where clicks go, and the colour it shows.
#include "KitTestSupport.h"
#include "kit/NSViewFlipped.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Records what reaches the view behind.
class Behind : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

class Counter : public QObject {
public:
    void act() { ++actions; }
    int actions = 0;
};

TEST(NSViewColored, MouseRouting) {
    // Each case pairs the two settings of the view with what should reach the parent and how often
    // the action should run.
    struct Case {
        bool blockClicks;
        bool hasAction;
        int pressesBehind;
        int releasesBehind;
        int actions;
    };
    // Clicks pass to the parent only when the view neither blocks nor has an action. An action
    // takes the click for itself, and blocking wins over it, so the third case runs nothing.
    const Case cases[] = {
        {false, false, 1, 1, 0},
        {true, false, 0, 0, 0},
        {true, true, 0, 0, 0},
        {false, true, 0, 0, 1},
    };
    // New widgets for each case start all three counters at zero.
    for (const Case& c : cases) {
        Behind behind;
        behind.resize(100, 100);
        auto* view = new NSViewColored(&behind);
        view->setGeometry(10, 10, 50, 50);
        Counter counter;
        view->setBlockClicks(c.blockClicks);
        if (c.hasAction)
            view->setAction(VNKTargetItem::itemWithTarget(&counter, &Counter::act));
        // Released far outside the view: an action still runs.
        KitTestSupport::click(view, {20, 20}, {200, 200});
        EXPECT_EQ(behind.presses, c.pressesBehind) << c.blockClicks << c.hasAction;
        EXPECT_EQ(behind.releases, c.releasesBehind) << c.blockClicks << c.hasAction;
        EXPECT_EQ(counter.actions, c.actions) << c.blockClicks << c.hasAction;
    }
}

TEST(NSViewColored, ShowsItsBackgroundUnderItsSubviews) {
    NSViewColored view;
    view.resize(20, 20);
    // Without a background colour the view paints nothing.
    EXPECT_EQ(KitTestSupport::render(&view).pixelColor(10, 10).alpha(), 0);
    view.setBackgroundColor(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    auto* inner = new NSViewColored(&view);
    inner->setGeometry(0, 0, 10, 20);
    inner->setBackgroundColor(QColor(255, 0, 0, 128));
    const QImage image = KitTestSupport::render(&view);
    // Column 15 lies right of the inner view, which is 10 wide, so the plain grey shows.
    EXPECT_EQ(image.pixelColor(15, 10).rgb(), QColor::fromRgbF(0.16f, 0.16f, 0.16f).rgb());
    // The grey is 0.16 * 255, about 41. Red at alpha 128 adds 128, and the grey keeps 127/255 of
    // its 41, about 20, which makes 148.
    EXPECT_NEAR(image.pixelColor(5, 10).red(), 148, 2); // half red over the grey
}

// A plain view counts y from its bottom edge, so toQt turns it over: 80 - 5 - 20 = 55. A flipped
// view already counts from the top and returns the rectangle unchanged. Width, height and x are
// the same in both.
TEST(NSViewColored, FlippedViewsKeepQtCoordinates) {
    NSViewColored plain;
    NSViewFlipped flipped;
    plain.resize(100, 80);
    flipped.resize(100, 80);
    EXPECT_EQ(plain.toQt(QRectF(10, 5, 30, 20)), QRectF(10, 55, 30, 20));
    EXPECT_EQ(flipped.toQt(QRectF(10, 5, 30, 20)), QRectF(10, 5, 30, 20));
}

} // namespace
