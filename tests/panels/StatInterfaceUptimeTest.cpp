// The uptime panel: its text for a number of seconds, its fixed tile and its updates.
#include "panels/StatInterfaceUptime.h"

#include "ServerFixture.h"
#include "panels/ServerColumnView.h"
#include "panels/StatInterfaceTextItem.h"

#include <limits>

namespace {

// Looks the panel up anew at each call, and reads the figure from the text row as the user would
// see it.
class UptimePanel : public ServerFixture {
protected:
    StatInterfaceUptime* panel() {
        return qobject_cast<StatInterfaceUptime*>(server->interfaceWithKey("uptime"));
    }
    QString value() { return panel()->object<StatInterfaceTextItem>("text")->value()->text(); }
    // The seconds are passed as text, so that a test can send exactly what an agent might, a
    // negative number included.
    static std::string uptime(const std::string& seconds) {
        return "<stat type=\"uptime\" interval=\"0\" u=\"" + seconds + "\"/>";
    }
};

TEST(UptimeText, DaysHoursAndMinutesWithTheSecondsDropped) {
    // 93784 is 86400 + 2 * 3600 + 3 * 60 + 4, which gives one day, two hours and three minutes
    // with the 4 dropped. 86399.9 must not round up to a full day. NaN has a row of its own
    // because it compares false with everything, so a test for less than zero alone would let it
    // through.
    const std::pair<double, const char*> cases[] = {
        {0, "0d, 0h, 0m"},
        {59, "0d, 0h, 0m"},
        {60, "0d, 0h, 1m"},
        {3600, "0d, 1h, 0m"},
        {86399.9, "0d, 23h, 59m"},
        {86400, "1d, 0h, 0m"},
        {93784, "1d, 2h, 3m"},
        // Far beyond any integer of days a computer lives: no count overflows.
        {1e18, "11574074074074d, 1h, 46m"},
        // No computer has run for less than nothing.
        {-1, ""},
        {-90000, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(StatInterfaceUptime::formattedTime(seconds), text) << seconds;
}

TEST_F(UptimePanel, AFixedTileInEveryDisplayMode) {
    connectAs(7, uptime("93784"));
    ASSERT_NE(panel(), nullptr);
    // Mode 1 comes twice, to show that coming back from mode 2 changes nothing either.
    for (int mode : {1, 2, 1}) {
        panel()->setMode(mode);
        EXPECT_EQ(panel()->view()->height(), 64);
        EXPECT_FALSE(panel()->resizable);
    }
    EXPECT_TRUE(panel()->view()->tapaction().isNull()) << "no details page";
    EXPECT_TRUE(panel()->view()->module());
    panel()->view()->resize(320, 64);
    EXPECT_EQ(panel()->header()->geometry(), QRect(0, 6, 320, 29));
    auto* row = panel()->object<StatInterfaceTextItem>("text");
    // The row keeps 15 points free on each side: 320 - 2 * 15 = 290.
    EXPECT_EQ(row->geometry(), QRect(15, 34, 290, 15));
    EXPECT_EQ(row->label()->text(), "Uptime");
    EXPECT_EQ(panel()->header()->label(), "UPTIME");
    ASSERT_EQ(server->view()->column1Items().size(), 1);
    EXPECT_FALSE(server->view()->column1Items().first().resizable);
}

TEST_F(UptimePanel, EmptyUntilTheFirstUpdateThenEveryStorageModeRefreshesIt) {
    connectAs(7, uptime("93784"));
    EXPECT_EQ(value(), "") << "the server is not selected: no update yet";
    // Once the server is selected and updated, the replies below refresh the text by themselves.
    server->didSelect();
    server->forceInterfaceUpdate();
    EXPECT_EQ(value(), "1d, 2h, 3m");

    reply(uptime("180000"));
    EXPECT_EQ(value(), "2d, 2h, 0m");
    // Not an uptime: no figure is made up.
    reply(uptime("-5"));
    EXPECT_EQ(value(), "");
    // Puts a figure back first; otherwise an empty text could not show whether the next two calls
    // had wiped it.
    reply(uptime("180000"));
    // Neither a null collector nor another interval may crash the panel or clear its figure.
    panel()->collectorUpdatedForInterval(nullptr, 0);
    panel()->collectorUpdatedForInterval(server->collectorForKey("uptime"), 5);
    EXPECT_EQ(value(), "2d, 2h, 0m");
}

} // namespace
