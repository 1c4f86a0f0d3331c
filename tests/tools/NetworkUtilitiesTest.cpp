#include "tools/NetworkUtilities.h"

#include "TestSupport.h"
#include "ToolTestSupport.h"
#include "kit/ViewAnimation.h"
#include "nettools/VNKPing.h"
#include "nettools/VNKTrace.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace ToolTestSupport;

namespace {

// Members are destroyed in reverse order, so tools has to stay last: the window then goes before
// the ping, trace and defaults objects it was built on.
class NetworkUtilitiesTest : public testing::Test {
protected:
    NetworkUtilitiesTest() {
        ping.setPackets(3);
        ping.setTimeout(std::chrono::milliseconds(200));
    }

    // Counts by parenthood, not visibility: a page counts as shown while its view is a direct
    // child of the content view, even if the window itself is hidden. The result is 1 or 0.
    int shownPages(const NetworkToolPage& page) {
        return int(tools.window()
                       ->contentView()
                       ->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                       .count(page.view()));
    }

    std::unique_ptr<UserDefaults> defaults = freshDefaults(QStringLiteral("network-utilities"));
    VNKPing ping;
    VNKTrace trace;
    NetworkUtilities tools{ping, trace, *defaults};
};

} // namespace

TEST_F(NetworkUtilitiesTest, TabsStayCentredInTheTitleBar) {
    // The group is 188 wide, so (400 - 188) / 2 = 106; at 401 the exact middle is 106.5 and the
    // half is dropped.
    EXPECT_EQ(NetworkUtilities::tabGroupX(400), 106);
    EXPECT_EQ(NetworkUtilities::tabGroupX(401), 106);
    ZADWindow* window = tools.window();
    window->show();
    for (const int width : {500, 733}) {
        window->resize(width, window->height());
        // The expected x is worked out from the window's width, so it only holds if the title bar
        // spans that full width.
        ASSERT_EQ(window->titleBarView()->width(), width);
        EXPECT_EQ(tools.tabGroup()->geometry(), QRect(NetworkUtilities::tabGroupX(width), 7, 188, 28))
            << width;
    }
    EXPECT_EQ(tools.pingButton()->geometry(), QRect(0, 0, 94, 28));
    // The second tab starts at 89 while the first ends at 94, so the two overlap by 5.
    EXPECT_EQ(tools.traceButton()->geometry(), QRect(89, 0, 94, 28));
    EXPECT_EQ(tools.pingButton()->title(), "Ping");
    EXPECT_EQ(tools.traceButton()->title(), "Trace");
}

TEST_F(NetworkUtilitiesTest, ShowsOnePageAtATimeAndMarksItsTab) {
    PingController& pingPage = tools.pingController();
    TraceController& tracePage = tools.traceController();
    tools.ping();
    // Asking again for the page already on show must leave it in place, not take it out.
    tools.ping();
    EXPECT_EQ(shownPages(pingPage), 1);
    EXPECT_EQ(shownPages(tracePage), 0);
    EXPECT_EQ(pingPage.view()->geometry(), tools.window()->contentView()->rect());
    EXPECT_TRUE(tools.pingButton()->isSelected());
    EXPECT_FALSE(tools.traceButton()->isSelected());
    EXPECT_EQ(tools.pingButton()->textColor(), QColor(Qt::white));

    tools.window()->show();
    click(tools.traceButton());
    EXPECT_EQ(shownPages(pingPage), 0);
    EXPECT_EQ(shownPages(tracePage), 1);
    EXPECT_TRUE(tools.traceButton()->isSelected());
    EXPECT_FALSE(tools.pingButton()->isSelected());
    EXPECT_EQ(tools.pingButton()->textColor(), QColor::fromRgbF(0.552, 0.552, 0.552));

    // The page follows the window's size.
    tools.window()->resize(700, 520);
    EXPECT_EQ(tracePage.view()->geometry(), tools.window()->contentView()->rect());
}

TEST_F(NetworkUtilitiesTest, TabsDimWhileTheWindowIsBehindOthers) {
    // The window's key changes are reported by hand, so the test does not depend on the desktop
    // giving it the focus.
    tools.windowDidResignKey(tools.window());
    EXPECT_EQ(ViewAnimation::alpha(tools.pingButton()), 0.5);
    EXPECT_EQ(ViewAnimation::alpha(tools.traceButton()), 0.5);
    tools.windowDidBecomeKey(tools.window());
    EXPECT_EQ(ViewAnimation::alpha(tools.pingButton()), 1.0);
    EXPECT_EQ(ViewAnimation::alpha(tools.traceButton()), 1.0);
}

TEST_F(NetworkUtilitiesTest, ClosingTheWindowKeepsTheRunsAndTheirResults) {
    const QString reason = cannotPing();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    // The fixture's 3 packets could be used up before the checks below; 1000 keep the run active
    // across the closing and reopening.
    ping.setPackets(1000);
    tools.ping();
    tools.window()->show();
    PingController& pingPage = tools.pingController();
    pingPage.hostField()->setText("127.0.0.1");
    pingPage.ping();
    tools.traceController().hostField()->setText("127.0.0.1");
    tools.traceController().trace();
    ASSERT_TRUE(ping.active());
    ASSERT_TRUE(trace.active());
    tools.window()->close();
    EXPECT_FALSE(tools.window()->isVisible());
    EXPECT_TRUE(ping.active());
    EXPECT_TRUE(trace.active());
    EXPECT_EQ(pingPage.actionButton()->title(), "Cancel");

    // Shown again, the page has gone on with the same run.
    const QString before = resultsText(pingPage);
    // New text arriving while the window is closed proves that the run goes on, not just that its
    // flag is still set.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return resultsText(pingPage) != before; }));
    tools.ping();
    tools.window()->show();
    EXPECT_TRUE(resultsText(pingPage).startsWith(before));
    EXPECT_TRUE(ping.active());
    // Both runs are ended by hand, as closing the window does not stop them.
    pingPage.cancel();
    tools.traceController().cancel();
}

TEST_F(NetworkUtilitiesTest, PingsTheLoopbackAddressFromTheWindow) {
    const QString reason = cannotPing();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ZADWindow* window = tools.window();
    window->resize(620, 400);
    tools.ping();
    window->show();
    PingController& page = tools.pingController();
    page.hostField()->setText("127.0.0.1");
    click(page.actionButton());
    EXPECT_EQ(page.actionButton()->title(), "Cancel");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ping.active(); }));
    EXPECT_TRUE(resultsText(page).contains("3 packets sent, 3 packets received, 0.0% loss"))
        << resultsText(page).toStdString();
    // Just the three replies are numbered; the statistics after them have no gutter entry.
    EXPECT_EQ(gutter(page), (QStringList{"1:1", "2:2", "3:3"}));
    EXPECT_EQ(page.actionButton()->title(), "Ping");
    QApplication::processEvents();
    savePicture(window, "network-tools-ping");

    // The trace page with a real trace of the same address.
    click(tools.traceButton());
    TraceController& tracePage = tools.traceController();
    tracePage.hostField()->setText("127.0.0.1");
    click(tracePage.actionButton());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !trace.active(); }));
    EXPECT_TRUE(resultsText(tracePage).endsWith("Trace complete\n")) << resultsText(tracePage).toStdString();
    // value(0) gives an empty text for an empty gutter, so a missing number fails the check
    // instead of reading out of range.
    EXPECT_EQ(gutter(tracePage).value(0), "1:1");
    QApplication::processEvents();
    savePicture(window, "network-tools-trace");
}
