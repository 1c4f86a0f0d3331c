// Which platforms offer history graphs.
#include "panels/PlatformFamily.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformFamily, HistoryOnFiveAndSevenAlwaysOnTheFamilyBySupportNeverElsewhere) {
    // The range passes both ends of the family, 2 and 13, to test the borders from either side. 5
    // and 7 lie within it but do not count as family: they offer history even without support.
    for (int platform = -1; platform <= 15; ++platform) {
        const bool always = platform == 5 || platform == 7;
        const bool family = platform >= 2 && platform <= 13 && !always;
        EXPECT_EQ(PlatformFamily::isFamily(platform), family) << platform;
        EXPECT_EQ(PlatformFamily::offersHistory(platform, false), always) << platform;
        EXPECT_EQ(PlatformFamily::offersHistory(platform, true), always || family) << platform;
    }
}

} // namespace
