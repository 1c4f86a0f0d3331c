#include "TestSupport.h"
#include "ToolTestSupport.h"
#include "kit/VNKButton.h"
#include "nettools/VNKPing.h"
#include "tools/NSTextView.h"
#include "tools/PingController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace ToolTestSupport;

namespace {

// The page must be declared after ping: its destructor still reaches the ping object to clear the
// delegate, so ping has to outlive it.
class PingPageTest : public testing::Test {
protected:
    PingPageTest() {
        ping.setPackets(3);
        ping.setTimeout(std::chrono::milliseconds(100));
    }

    // Builds a reply record as the page receives it, with the time in seconds. An invalid ttl
    // leaves the key out altogether, which is how the tests get a line without a "ttl=" part.
    QVariantMap reply(int sequence, double seconds, const QVariant& ttl = {}) {
        QVariantMap record{
            {"bytes", 64}, {"time", seconds}, {"sequence", sequence}, {"address", "127.0.0.1"}};
        if (ttl.isValid())
            record.insert("ttl", ttl);
        return record;
    }

    std::unique_ptr<UserDefaults> defaults = freshDefaults(QStringLiteral("ping-page"));
    VNKPing ping;
    PingController page{ping, *defaults};
};

} // namespace

TEST_F(PingPageTest, PrintsRepliesAndTimeOutsAsNumberedLines) {
    QVariantMap withoutAddress = reply(4, 0.001);
    withoutAddress.remove("address");
    page.pingBegan(nullptr);
    page.pingGotResult(nullptr, reply(1, 0.000123, 64));
    page.pingGotResult(nullptr, reply(2, 0.0004567));
    page.pingGotResult(nullptr, {{"timeout", true}, {"sequence", 3}});
    page.pingGotResult(nullptr, withoutAddress);

    // Seconds become milliseconds with three decimals: 0.0004567 s is 0.4567 ms and prints as
    // 0.457ms. The line break comes before each further line, so the text does not end in one. A
    // record without an address still gets its line, with "(null)" in that place.
    EXPECT_EQ(resultsText(page), "64 bytes from 127.0.0.1, ttl=64, 0.123ms\n"
                                 "64 bytes from 127.0.0.1, 0.457ms\n"
                                 "Request timeout\n"
                                 "64 bytes from (null), 1.000ms");
    // A timeout takes a number like a reply does, so the numbers stay in step with the lines.
    EXPECT_EQ(gutter(page), (QStringList{"1:1", "2:2", "3:3", "4:4"}));
    EXPECT_EQ(page.lineNumber(), 4);
    EXPECT_EQ(formatOf(page, "bytes from").foreground().color(),
              page.normalAttributes().foreground().color());
    EXPECT_EQ(formatOf(page, "0.123ms").foreground().color(),
              page.highlightedAttributes().foreground().color());
    EXPECT_EQ(formatOf(page, "Request timeout").foreground().color(),
              page.warningAttributes().foreground().color());
}

TEST_F(PingPageTest, EndsWithTheRunsStatistics) {
    struct Case {
        const char* name;
        QVariantMap statistics;
        QString text;
    };
    // In the first case one of 4 packets is lost, 1 / 4 = 25.0%, and the average divides by the
    // replies: 0.001579 s / 3 is about 0.526 ms, printed with two decimals as 0.53. Without
    // replies the average is 0 / 0 and prints as nan, and with nothing sent the loss does too.
    // Missing times read as 0.
    const QList<Case> cases{
        {"replies",
         {{"sent", 4},
          {"received", 3},
          {"minimumTime", 0.000123},
          {"maximumTime", 0.001},
          {"totalTime", 0.001579}},
         "4 packets sent, 3 packets received, 25.0% loss\nmin/max/avg 0.123 1.000 0.53"},
        {"no reply",
         {{"sent", 2}, {"received", 0}},
         "2 packets sent, 0 packets received, 100.0% loss\n"
         "min/max/avg 0.000 0.000 nan"},
        {"nothing sent",
         {{"sent", 0}, {"received", 0}},
         "0 packets sent, 0 packets received, nan% loss\n"
         "min/max/avg 0.000 0.000 nan"},
    };
    for (const Case& c : cases) {
        // Each case needs a page of its own, since results pile up in the text and would run into
        // the next case.
        PingController fresh(ping, *defaults);
        fresh.pingGotResult(nullptr, reply(1, 0.001));
        fresh.pingComplete(nullptr, c.statistics);
        EXPECT_EQ(resultsText(fresh),
                  "64 bytes from 127.0.0.1, 1.000ms\n\n--- ping statistics ---\n" + c.text)
            << c.name;
        // The blank line, the heading and the statistics stay unnumbered.
        EXPECT_EQ(gutter(fresh), QStringList{"1:1"}) << c.name;
    }
}

TEST_F(PingPageTest, AFailureIsAppendedAsAWarning) {
    page.pingGotResult(nullptr, reply(1, 0.001));
    page.pingFailed(nullptr, "Unable to resolve host");
    EXPECT_EQ(resultsText(page), "64 bytes from 127.0.0.1, 1.000msUnable to resolve host");
    EXPECT_EQ(formatOf(page, "Unable").foreground().color(), page.warningAttributes().foreground().color());
    EXPECT_EQ(page.actionButton()->title(), "Ping");
}

TEST_F(PingPageTest, AnEmptyHostClearsTheResultsAndStartsNothing) {
    page.pingGotResult(nullptr, reply(1, 0.001));
    // Blanks alone count as no host. The earlier result is there to show that the page is cleared
    // even though no run starts.
    page.hostField()->setText("   ");
    page.ping();
    EXPECT_EQ(resultsText(page), "");
    EXPECT_TRUE(gutter(page).isEmpty());
    EXPECT_FALSE(ping.active());
    EXPECT_TRUE(page.hostHistory().hosts().isEmpty());
}

TEST_F(PingPageTest, StartsFromTheLastHostAndRemembersEachRun) {
    EXPECT_EQ(page.hostField()->text(), PingController::defaultHost);
    EXPECT_EQ(page.actionButton()->title(), "Ping");
    for (const char* host : {"127.0.0.1", "localhost", "127.0.0.1"}) {
        page.hostField()->setText(host);
        page.ping();
        EXPECT_TRUE(ping.active());
        EXPECT_EQ(page.actionButton()->title(), "Cancel");
        page.ping(); // the button now cancels
        EXPECT_FALSE(ping.active());
    }
    EXPECT_EQ(page.hostHistory().hosts(), (QStringList{"127.0.0.1", "localhost"}));
    EXPECT_EQ(defaults->arrayForKey("pinghistory"), (QVariantList{"127.0.0.1", "localhost"}));
    // A second page on the same defaults stands in for the next launch: it takes the first host of
    // the saved list, not the default host.
    PingController next(ping, *defaults);
    EXPECT_EQ(next.hostField()->text(), "127.0.0.1");
}

TEST_F(PingPageTest, HistoryMenuListsTheHostsAndRunsTheChosenOne) {
    page.history(); // nothing to show yet
    EXPECT_EQ(page.menu(), nullptr);
    // This separate object writes under the page's own key, so the menu can only list these hosts
    // if the page reads the defaults when it opens the menu.
    HostHistory history(*defaults, "pinghistory");
    for (const char* host : {"a&b", "10.0.0.1", "localhost"})
        history.add(host);
    page.view()->show();

    page.history();
    ASSERT_NE(page.menu(), nullptr);
    QStringList titles;
    for (QAction* action : page.menu()->actions())
        titles.append(action->text());
    // The host added last comes first. Qt takes a single & in an action's text as a shortcut mark,
    // so it has to be doubled to show as itself.
    EXPECT_EQ(titles, (QStringList{"localhost", "10.0.0.1", "a&&b"}));
    savePicture(page.menu(), "ping-history-menu");

    // Entry 2 is the one shown as "a&&b"; the field must get the real host with one &, not the
    // menu's text.
    page.menu()->actions().at(2)->trigger();
    EXPECT_EQ(page.hostField()->text(), "a&b");
    EXPECT_TRUE(ping.active());
    EXPECT_EQ(page.hostHistory().hosts().first(), "a&b");
    ping.cancel();
}

TEST_F(PingPageTest, HistoryButtonClosesAnOpenMenuAndAClosedOneIsDroppedAfterAMoment) {
    HostHistory(*defaults, "pinghistory").add("localhost");
    page.view()->show();
    page.history();
    // A QPointer turns null once its object is destroyed, which lets the test tell a menu that was
    // deleted from one that was merely let go.
    QPointer<QMenu> first = page.menu();
    ASSERT_TRUE(first);
    page.history();
    EXPECT_EQ(page.menu(), nullptr);
    // deleteLater() only posts an event, and no event loop is running here to handle it, so the
    // pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    page.historyMenuDropDelay = std::chrono::milliseconds(50);
    page.history();
    QPointer<QMenu> second = page.menu();
    ASSERT_TRUE(second);
    second->hide();
    // The click that closed the menu may still reach the button: the menu counts as open a moment longer.
    EXPECT_EQ(page.menu(), second.data());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page.menu() == nullptr; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(PingPageTest, NewLinesKeepTheEndInViewOnlyWhenItWasShown) {
    page.view()->resize(500, 300);
    page.view()->show();
    QScrollBar* bar = page.resultsTextView()->verticalScrollBar();
    // Sixty lines are more than a page 300 high can show, which the scroll bar's range confirms.
    // The view has to follow the end through all of them.
    for (int i = 1; i <= 60; ++i)
        page.pingGotResult(nullptr, reply(i, 0.001));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(page.isAtBottom());
    bar->setValue(0);
    page.pingGotResult(nullptr, reply(61, 0.001));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PingPageTest, PageThatGoesLeavesTheFrontObjectWithoutDelegate) {
    // The newer page takes the delegate's place from the fixture's page. When it goes, the place
    // is left empty and is not handed back.
    auto other = std::make_unique<PingController>(ping, *defaults);
    EXPECT_EQ(ping.delegate(), other.get());
    other.reset();
    EXPECT_EQ(ping.delegate(), nullptr);
}

TEST_F(PingPageTest, PingsTheLoopbackAddressForReal) {
    const QString reason = cannotPing();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    page.hostField()->setText("127.0.0.1");
    page.ping();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ping.active(); }));
    const QStringList lines = resultsText(page).split('\n');
    // Three replies are followed by four lines: a blank one, the heading, the packet counts and
    // the min/max/avg times. The times differ from run to run, so the last line is only counted.
    // The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 3 + 4) << resultsText(page).toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith("64 bytes from 127.0.0.1, ttl=")) << lines[i].toStdString();
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[5], "3 packets sent, 3 packets received, 0.0% loss");
    EXPECT_EQ(gutter(page), (QStringList{"1:1", "2:2", "3:3"}));
    EXPECT_EQ(page.actionButton()->title(), "Ping");
}
