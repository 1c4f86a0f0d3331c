// Value texts of the panels: units, boundaries between units, decimals and the value kinds.
#include "kit/ValueFormat.h"

#include "panels/AgentVersion.h"
#include "panels/ValueKind.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// One row of the table: a formatter, its input and the exact text. The name goes into the failure
// message, as many rows share a formatter.
struct FormatCase {
    const char* name;
    std::function<QString(double)> format;
    double input;
    const char* expected;
};

TEST(ValueFormat, UnitBoundariesAndDecimals) {
    // 1024 GB in bytes, the last size still written in GB; one byte more is written as 1.0TB.
    const double tera = 1024.0 * 1073741824.0;
    // A value exactly on a boundary stays in the lower unit: 1048576 gives 1024KB/s and 1048577
    // gives 1.0MB/s. Decimals go as the number grows: 2.00GB/s, 150.0GB/s, 1000GB/s.
    // formatKilobyteRate takes kilobytes, so 2048 is 2.0MB/s. formatSizeDecimal divides by powers
    // of 1000 and picks the unit before rounding: 999999 is 999.999 KB, written as 1000KB.
    const std::vector<FormatCase> cases{
        {"rate 0", formatRate, 0, "0KB/s"},
        {"rate negative", formatRate, -5000, "0KB/s"},
        {"rate not a number", formatRate, std::nan(""), "0KB/s"},
        {"rate 1024 KB", formatRate, 1048576, "1024KB/s"},
        {"rate just over 1024 KB", formatRate, 1048577, "1.0MB/s"},
        {"rate 1000 MB and up", formatRate, 1000.0 * 1048576, "1000MB/s"},
        {"rate 2 GB", formatRate, 2147483648.0, "2.00GB/s"},
        {"rate 100 GB and up", formatRate, 150.0 * 1073741824, "150.0GB/s"},
        {"rate 1000 GB and up", formatRate, 1000.0 * 1073741824, "1000GB/s"},
        {"size 1024 GB", formatSize, tera, "1024GB"},
        {"size one byte more", formatSize, tera + 1, "1.0TB"},
        {"size 1.5 KB rounds", formatSize, 1536, "2KB"},
        {"kilobyte rate", formatKilobyteRate, 2048, "2.0MB/s"},
        {"kilobyte rate negative", formatKilobyteRate, -1, "0KB/s"},
        {"decimal 999999", formatSizeDecimal, 999999, "1000KB"},
        {"decimal 1000001", formatSizeDecimal, 1000001, "1.00MB"},
        {"decimal 2.5 GB", formatSizeDecimal, 2.5e9, "2.50GB"},
        {"decimal 4 TB", formatSizeDecimal, 4e12, "4.00TB"},
        {"process percent", formatProcessPercent, 12.34, "12.3%"},
        {"process percent negative", formatProcessPercent, -3, "0.0%"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.format(c.input), c.expected) << c.name;
}

TEST(ValueFormat, RatesAsNumberAndUnit) {
    struct Case {
        double input;
        const char* number;
        const char* unit;
    };
    // The unit changes above 1000 although the divisor is 1024: 1024001 bytes are about 0.98 MB,
    // written as 1.0. The number keeps a trailing blank to part it from the unit, zero is a dash
    // without a unit, and a negative rate is shown by its magnitude.
    const std::vector<Case> cases{
        {0, "-", ""},
        {1024, "1 ", "KB/s"},
        {-1024, "1 ", "KB/s"},
        {1000 * 1024 + 1, "1.0 ", "MB/s"},
        {1048576000, "1000.0 ", "MB/s"},
        {1048576001, "1.0 ", "GB/s"},
        {1.5 * 1024 * 1073741824.0, "1.5 ", "TB/s"},
    };
    for (const Case& c : cases) {
        const RateParts parts = rateParts(c.input);
        EXPECT_EQ(parts.number, c.number) << c.input;
        EXPECT_EQ(parts.unit, c.unit) << c.input;
    }
}

TEST(ValueFormat, PercentSizeOfTotalAndGroupedCounts) {
    // The first argument selects the decimals and is not their count: 1 gives one, 2 gives two and
    // 3 gives none.
    EXPECT_EQ(formatPercent(1, 12.345), "12.3%");
    EXPECT_EQ(formatPercent(2, 12.345), "12.35%");
    EXPECT_EQ(formatPercent(3, 12.345), "12%");
    EXPECT_EQ(formatSizeOfTotal(1048576, 2147483648.0), "1024KB of 2.00GB");
    EXPECT_EQ(formatGroupedNumber(1234567), "1,234,567");
    // Rounding comes before grouping, so 999.6 becomes 1000 and gets its comma.
    EXPECT_EQ(formatGroupedNumber(999.6), "1,000");
    EXPECT_EQ(formatGroupedNumber(std::numeric_limits<double>::infinity()), "0");
}

TEST(ValueFormat, ValueKindsGiveZeroAndMeasuringTexts) {
    struct Case {
        int kind;
        const char* zero;
        const char* measuring;
    };
    // Kinds 3, 15 and -1 give empty texts for both, so an unknown number yields no text rather
    // than a failure.
    const std::vector<Case> cases{
        {0, "0%", "100%"},
        {1, "0", "888.88"},
        {2, "0KB/s", "888.8MB/s"},
        {3, "", ""},
        {4, "0KB", "1000MB"},
        {5, "0KB of 0KB", "888.8MB of 888.8MB"},
        {6, "-", "888.8 MB/s"},
        {7, "0", "888,888"},
        {8, "0º", "8888"},
        {9, "0 lx", "8888 lx"},
        {10, "0 A", "888.88 A"},
        {11, "0 V", "888.88 V"},
        {12, "0 MHz", "8888 MHz"},
        {13, "0 W", "888.88 W"},
        {14, "0", "88888"},
        {15, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueKind::zeroText(c.kind), c.zero) << c.kind;
        EXPECT_EQ(ValueKind::measuringText(c.kind), c.measuring) << c.kind;
        // Kind 6 alone is attributed; its zero text is the same dash that rateParts gives for
        // zero.
        EXPECT_EQ(ValueKind::isAttributed(c.kind), c.kind == 6) << c.kind;
    }
}

TEST(AgentVersion, NeedsThreePartsAndComparesInOrder) {
    struct Case {
        const char* version;
        bool atLeast_10_9;
        bool atLeast_10_10_3;
    };
    const std::vector<Case> cases{
        {"10.9", false, false},     {"10.9.0", true, false},  {"10.8.5", false, false},
        {"11.0.1", true, true},     {"10.10.2", true, false}, {"10.10.3", true, true},
        {"10.11.0", true, true},    {"9.12.0", false, false}, {"", false, false},
        {"10.9.0.1", false, false}, {"5.15.0", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(osVersionAtLeast_10_9(c.version), c.atLeast_10_9) << c.version;
        EXPECT_EQ(osVersionAtLeast_10_10_3(c.version), c.atLeast_10_10_3) << c.version;
    }
}

} // namespace
