// The interface fonts, found by name among the program's resources.
#include "kit/InterfaceFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// The faces go into a local instance, not into InterfaceFonts::shared(), whose unregistered state
// the next test starts from.
TEST(InterfaceFonts, RegisteredFacesAreFoundByName) {
    InterfaceFonts fonts;
    fonts.registerFontFiles(InterfaceFonts::resourceFontFolder);
    const std::optional<QFont> regular = fonts.fontNamed("Lato-Regular", 13);
    const std::optional<QFont> bold = fonts.fontNamed("Lato-Bold", 16);
    ASSERT_TRUE(regular.has_value());
    ASSERT_TRUE(bold.has_value());
    // QFontInfo tells which font was really matched, while the QFont would just repeat what was
    // asked for.
    EXPECT_EQ(QFontInfo(*regular).family(), "Lato");
    EXPECT_EQ(QFontInfo(*regular).pixelSize(), 13);
    EXPECT_LT(QFontInfo(*regular).weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(*bold).family(), "Lato");
    EXPECT_EQ(QFontInfo(*bold).pixelSize(), 16);
    EXPECT_GE(QFontInfo(*bold).weight(), QFont::Bold);
    // A face that isn't registered gives no value, so a caller can tell it from a near match.
    EXPECT_FALSE(fonts.fontNamed("Lato-Hairline", 13).has_value());
}

// The order is essential: the fallback is checked first, because the shared instance stays
// registered for the rest of the process. A test that registers it must not run before this one in
// the same process.
TEST(InterfaceFonts, UnregisteredFaceFallsBackToTheSystemFontOf14) {
    // Nothing has registered the shared fonts in this test.
    const QFont bold = interfaceBoldFont(16);
    // The fallback drops the requested size, 16 here and 30 below, for 14, but keeps the weight.
    EXPECT_EQ(bold.family(), systemFontOfSize(14).family());
    EXPECT_EQ(bold.pixelSize(), 14);
    EXPECT_TRUE(bold.bold());
    const QFont regular = interfaceRegularFont(30);
    EXPECT_EQ(regular.pixelSize(), 14);
    EXPECT_FALSE(regular.bold());

    // The same call now gives Lato at the size asked for, so the fallback must not be remembered
    // from the earlier calls.
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    EXPECT_EQ(QFontInfo(interfaceBoldFont(16)).family(), "Lato");
    EXPECT_EQ(interfaceBoldFont(16).pixelSize(), 16);
}

} // namespace

namespace {

TEST(InterfaceFonts, NamesStandInForFacesThisPlatformLacks) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    struct Case {
        const char* name;
        const char* family;
        bool bold;
    };
    const Case cases[] = {
        {"Helvetica", "Liberation Sans", false}, {"Helvetica Bold", "Liberation Sans", true},
        {"Menlo", "DejaVu Sans Mono", false},    {"Lato-Bold", "Lato", true},
        {"No Such Face", "Lato", false},
    };
    for (const Case& c : cases) {
        const QFontInfo info(fontWithName(c.name, 13));
        EXPECT_EQ(info.family(), c.family) << c.name;
        EXPECT_EQ(info.bold(), c.bold) << c.name;
        EXPECT_EQ(info.pixelSize(), 13) << c.name;
    }
}

TEST(InterfaceFonts, SystemFontHasItsWeightsAndDigitsOfOneWidth) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    for (const QFont::Weight weight :
         {QFont::Thin, QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        // The matched weight must equal the one asked for, so each weight in the list needs a face
        // of its own; a neighbouring one would fail.
        const QFont font = monospacedDigitSystemFontOfSize(12, weight);
        EXPECT_EQ(QFontInfo(font).family(), "Lato");
        EXPECT_EQ(QFontInfo(font).weight(), weight);
        const QFontMetricsF metrics(font);
        // Every other digit is measured against zero, which makes all ten equally wide.
        for (const QChar digit : QStringLiteral("123456789"))
            EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'0')) << int(weight);
    }
}

} // namespace
