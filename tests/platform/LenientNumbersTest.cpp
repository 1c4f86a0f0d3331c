/*
 * Checks the reading of numbers out of loose text, the cutting of doubles to whole numbers, and
 * printf-style formatting. One table drives every text conversion, so a row shows how double,
 * integer, int32 and bool answers differ for the same input. Precision is checked separately,
 * against the C library and bit by bit, because the table's double comparison tolerates a few
 * units in the last place. The tests share no state and may run in any order.
 */
#include "platform/LenientNumbers.h"

#include "platform/CFormat.h"

#include <cfloat>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The expected answers are listed apart because none follows simply from another: "Yes" is true
// yet holds no number, while ".5" holds a number yet is false.
struct NumberCase {
    const char* text;
    double asDouble;
    qint64 asInteger;
    int32_t asInt32;
    bool asBool;
    bool holdsNumber;
};

// Integers are read from the leading digits, not cut from the double: "+12.5e2x" is 1250 as a
// double but 12 as an integer, and "1e-400" is 0 but 1. Values out of range stop at the limits of
// the type, so "3000000000" fits qint64 but gives the int32 maximum.
const NumberCase numberCases[] = {
    {"", 0, 0, 0, false, false},
    {"abc", 0, 0, 0, false, false},
    {"42", 42, 42, 42, true, true},
    {"  \t7 apples", 7, 7, 7, true, true},
    {"-3.75", -3.75, -3, -3, true, true},
    {"+12.5e2x", 1250, 12, 12, true, true},
    {"1e", 1, 1, 1, true, true},
    {".5", 0.5, 0, 0, false, true},
    {"0.9", 0.9, 0, 0, false, true},
    {"007", 7, 7, 7, true, true},
    {"Yes", 0, 0, 0, true, false},
    {"t", 0, 0, 0, true, false},
    {"no", 0, 0, 0, false, false},
    {"-0", 0, 0, 0, false, true},
    {"3000000000", 3e9, 3000000000LL, std::numeric_limits<int32_t>::max(), true, true},
    {"-3000000000", -3e9, -3000000000LL, std::numeric_limits<int32_t>::min(), true, true},
    {"99999999999999999999", 1e20, std::numeric_limits<qint64>::max(), std::numeric_limits<int32_t>::max(),
     true, true},
    {"-99999999999999999999", -1e20, std::numeric_limits<qint64>::min(), std::numeric_limits<int32_t>::min(),
     true, true},
    {"-9223372036854775808", -9223372036854775808.0, std::numeric_limits<qint64>::min(),
     std::numeric_limits<int32_t>::min(), true, true},
    {"1e400", DBL_MAX, 1, 1, true, true},
    {"-1e400", -DBL_MAX, -1, -1, true, true},
    {"1e-400", 0, 1, 1, true, true},
    {"inf", 0, 0, 0, false, false},
    {"nan", 0, 0, 0, false, false},
    {"0x10", 0, 0, 0, false, true},
    {"1,5", 1, 1, 1, true, true},
    {"+ 5", 0, 0, 0, false, false},
    {"-.", 0, 0, 0, false, false},
};

TEST(LenientNumbers, ConvertsTextTheForgivingWay) {
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LenientNumbers::toDouble(std::string_view(c.text)), c.asDouble);
        EXPECT_DOUBLE_EQ(LenientNumbers::toDouble(c.text), c.asDouble);
        EXPECT_EQ(LenientNumbers::toInteger(std::string_view(c.text)), c.asInteger);
        EXPECT_EQ(LenientNumbers::toInt32(std::string_view(c.text)), c.asInt32);
        EXPECT_EQ(LenientNumbers::toBool(std::string_view(c.text)), c.asBool);
        EXPECT_EQ(LenientNumbers::toInteger(QString::fromUtf8(c.text)), c.asInteger);
        EXPECT_EQ(LenientNumbers::holdsNumber(QString::fromUtf8(c.text)), c.holdsNumber);
    }
}

// The array goes on with more digits right after the view, so a conversion that ran to the
// terminating null would give 12345 instead of 12 or 123.
TEST(LenientNumbers, ReadsOnlyTheGivenView) {
    const char text[] = "12345";
    EXPECT_EQ(LenientNumbers::toInteger(std::string_view(text, 2)), 12);
    EXPECT_DOUBLE_EQ(LenientNumbers::toDouble(std::string_view(text, 3)), 123);
}

// Decimals on both sides of where a shortcut could stop being exact: the value must be the correctly
// rounded one to the last bit, as the C library reads it.
TEST(LenientNumbers, ReadsDecimalsToTheLastBit) {
    // Doubles hold every whole number only up to 2^53 = 9007199254740992. The text
    // 9007199254740993 lies halfway between two doubles and must round to the even one,
    // 9007199254740992.
    const char* const texts[] = {
        "0.1",
        "0.3",
        "-2.675",
        "1700000000.000000",
        "12.345678901234",
        "9007199254740991",
        "9007199254740993",
        "90071992547409.93",
        "1234567890123456789",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "0.000000000000000000000123456789",
        "123456.7890123456",
        "4.9406564584124654e-324",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "00000000000000000000000000012.5",
        "5.",
        "-0.0",
        "120.500",
        "0.1000000000000000000",
        "9007199254740992.0",
        "9007199254740993.000",
        "-4503599627370497.00",
        "1234567890123456789.0",
        "999999999999999999.9",
        "-0.000",
        "100.10",
        "  +7.25",
    };
    // The expected value must not depend on the locale of the process: where the decimal separator
    // is a comma, plain strtod would stop at the point and read "0.1" as 0.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const double expected = strtod_l(text, nullptr, cLocale);
        // The bytes are compared because == takes -0.0 and 0.0 for equal, which would hide a lost
        // sign in "-0.0" or "-0.000".
        for (const double actual :
             {LenientNumbers::toDouble(std::string_view(text)), LenientNumbers::toDouble(text)})
            EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(double)), 0)
                << actual << " against " << expected;
    }
}

// Cutting goes toward zero, so -2.7 gives -2. NaN gives 0, and huge or infinite values stop at
// 9.2e18 either way, just inside the qint64 range; converting such a double directly is undefined
// in C++.
TEST(LenientNumbers, CutsNumbersToWholeOnesWithinRange) {
    const std::pair<double, qint64> cases[] = {
        {2.7, 2},
        {-2.7, -2},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 9200000000000000000LL},
        {-std::numeric_limits<double>::infinity(), -9200000000000000000LL},
    };
    for (const auto& [value, whole] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(LenientNumbers::wholeNumber(value), whole);
    }
}

TEST(CFormat, FormatsInTheCLocale) {
    // 2.5, 3.5 and 0.125 are exact in binary, so these are true ties and go to the even digit: 2,
    // 4 and 0.12.
    EXPECT_EQ(cFormat("%.0f", 2.5), "2");
    EXPECT_EQ(cFormat("%.0f", 3.5), "4");
    EXPECT_EQ(cFormat("%.2f", 0.125), "0.12");
    EXPECT_EQ(cFormat("%li", 42L), "42");
    EXPECT_EQ(cFormat("%.1f%%", 12.34), "12.3%");
    // The width pads 7 with 299 zeros; the size and the ending together show that a long result is
    // not cut short.
    const QString longText = cFormat("%0300d", 7);
    EXPECT_EQ(longText.size(), 300);
    EXPECT_TRUE(longText.endsWith("07"));
}

} // namespace
