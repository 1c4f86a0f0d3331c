/*
 * Checks how the trace page turns hop records into text, and how it ends, fails, cancels and
 * replaces a run. The layout tests hand records straight to the delegate methods, with null as the
 * sender, so they need no network. The last two tests start runs through the page and check the
 * trace object, the results and the saved history.
 */
#include "TestSupport.h"
#include "ToolTestSupport.h"
#include "nettools/VNKTrace.h"
#include "tools/TraceController.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ToolTestSupport;

namespace {

// As with the ping page, the page comes last so that it is destroyed before the trace object and
// the defaults it was given.
class TracePageTest : public testing::Test {
protected:
    std::unique_ptr<UserDefaults> defaults = freshDefaults(QStringLiteral("trace-page"));
    VNKTrace trace;
    TraceController page{trace, *defaults};
};

} // namespace

TEST_F(TracePageTest, PrintsOneBlockPerHopWithTheHopNumberInTheGutter) {
    struct Case {
        const char* name;
        QList<QVariantMap> records;
        QString text;
        QStringList gutter;
    };
    // A record with a "row" opens a new hop, one with an "address" starts an address line, and the
    // others add their probe to the current line. Each probe ends in two spaces, hence the
    // trailing blanks in the texts. Times arrive as texts and are printed with three decimals, so
    // "1" becomes 1.000ms.
    const QList<Case> cases{
        {"hops with and without a name, a marker and a lost probe",
         {{{"row", 1}, {"address", "10.0.0.1"}, {"time", "0.500"}},
          {{"time", "0.600"}},
          {{"time", "0.700"}},
          {{"row", 2}, {"address", "192.0.2.7"}, {"dns", "core.example"}, {"time", "5.000"}},
          {{"time", "5.100"}, {"additional", "!N"}},
          {{"timeout", 1}}},
         "10.0.0.1\n0.500ms  0.600ms  0.700ms  \n\ncore.example (192.0.2.7)\n5.000ms  5.100ms  !N  *  ",
         {"1:1", "4:2"}},
        {"a hop whose probes all time out has no address line",
         {{{"row", 1}, {"address", "10.0.0.1"}, {"time", "1"}},
          {{"row", 2}, {"timeout", 1}},
          {{"timeout", 1}},
          {{"timeout", 1}},
          {{"row", 3}, {"address", "10.0.0.3"}, {"time", "3"}}},
         "10.0.0.1\n1.000ms  \n\n*  *  *  \n\n10.0.0.3\n3.000ms  ",
         {"1:1", "4:2", "6:3"}},
        {"a second router within a hop gets its own lines",
         {{{"row", 1}, {"address", "10.0.0.1"}, {"time", "1"}},
          {{"address", "10.0.0.2"}, {"time", "2"}},
          {{"time", "3"}},
          {{"row", 2}, {"address", "10.0.1.1"}, {"time", "4"}}},
         "10.0.0.1\n1.000ms  \n10.0.0.2\n2.000ms  3.000ms  \n\n10.0.1.1\n4.000ms  ",
         {"1:1", "6:2"}},
    };
    for (const Case& c : cases) {
        TraceController fresh(trace, *defaults);
        for (const QVariantMap& record : c.records)
            fresh.traceGotHopResult(nullptr, record);
        EXPECT_EQ(resultsText(fresh), c.text) << c.name;
        EXPECT_EQ(gutter(fresh), c.gutter) << c.name;
        // The loop variable refers to the list's own element, so comparing addresses picks out the
        // first case, the only one drawn.
        if (&c == &cases.first()) {
            fresh.view()->resize(560, 300);
            fresh.view()->show();
            savePicture(fresh.view(), "trace-page-hops");
        }
    }
}

TEST_F(TracePageTest, HopsAreSeparatedByAShortGapAndStyled) {
    page.traceGotHopResult(nullptr, {{"row", 1}, {"address", "10.0.0.1"}, {"time", "1"}});
    page.trace6GotHopResult(nullptr,
                            {{"row", 2}, {"address", "2001:db8::1"}, {"time", "2"}, {"additional", "!H"}});
    // Block 0 is the address, block 1 the times, block 2 the gap and block 3 the next hop.
    const QTextBlock gap = page.resultsTextView()->document()->findBlockByNumber(2);
    EXPECT_EQ(gap.text(), "");
    EXPECT_EQ(gap.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
    EXPECT_EQ(gap.blockFormat().lineHeight(), 5);
    const QTextBlock nextHop = gap.next();
    EXPECT_EQ(nextHop.text(), "2001:db8::1");
    // In Qt a new block takes over the format of the one before it, so the line height must be set
    // back after the gap, or the next hop would be squeezed into 5 pixels as well.
    EXPECT_EQ(nextHop.blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
    EXPECT_EQ(formatOf(page, "2.000ms").foreground().color(),
              page.highlightedAttributes().foreground().color());
    EXPECT_EQ(formatOf(page, "!H").foreground().color(), page.warningAttributes().foreground().color());
    EXPECT_EQ(formatOf(page, "2001:db8").foreground().color(), page.normalAttributes().foreground().color());
}

TEST_F(TracePageTest, CompletesOrFailsInPlaceOfTheResults) {
    page.traceGotHopResult(nullptr, {{"row", 1}, {"address", "10.0.0.1"}, {"time", "1"}});
    // Completion adds to the results and keeps the hops.
    page.traceComplete(nullptr);
    EXPECT_EQ(resultsText(page), "10.0.0.1\n1.000ms  \n\nTrace complete\n");
    EXPECT_EQ(page.actionButton()->title(), "Trace");

    page.traceGotHopResult(nullptr, {{"row", 1}, {"address", "10.0.0.1"}, {"time", "1"}});
    // A failure replaces all the text, the finished trace above included, and the line numbers go
    // with it.
    page.traceFailed(nullptr, "Unable to connect to host (0)");
    EXPECT_EQ(resultsText(page), "Unable to connect to host (0)");
    EXPECT_EQ(formatOf(page, "Unable").foreground().color(), page.warningAttributes().foreground().color());
    EXPECT_TRUE(gutter(page).isEmpty());
}

TEST_F(TracePageTest, CancellingSaysSoAndNothingOfTheRunFollows) {
    page.hostField()->setText("127.0.0.1");
    page.trace();
    EXPECT_TRUE(trace.active());
    EXPECT_EQ(page.actionButton()->title(), "Cancel");
    page.trace(); // the button now cancels
    EXPECT_FALSE(trace.active());
    EXPECT_EQ(page.actionButton()->title(), "Trace");
    // Events are handled for a while after the cancel, so that a late result of the run would have
    // the chance to show up and break the next check.
    TestSupport::spin(300);
    EXPECT_EQ(resultsText(page), "\n\nTrace cancelled");
    // The host is remembered when the run starts, so a cancelled run leaves it in the history too.
    EXPECT_EQ(page.hostHistory().hosts(), QStringList{"127.0.0.1"});
    EXPECT_EQ(defaults->arrayForKey("tracehistory"), QVariantList{"127.0.0.1"});
}

TEST_F(TracePageTest, AHostFromTheHistoryReplacesARunWithoutACancelLine) {
    page.hostField()->setText("127.0.0.1");
    page.trace();
    // Choosing a host during a run must not act like the button, which would only cancel. The old
    // run ends silently and the new one starts at once.
    page.selectHistoryItem("localhost");
    EXPECT_TRUE(trace.active());
    EXPECT_EQ(page.hostField()->text(), "localhost");
    EXPECT_FALSE(resultsText(page).contains("cancelled"));
    EXPECT_EQ(page.hostHistory().hosts(), (QStringList{"localhost", "127.0.0.1"}));
    page.cancel();
}
