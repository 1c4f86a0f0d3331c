// The interface fonts, found by name among the program's resources.
#include "kit/InterfaceFonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

TEST(InterfaceFonts, RegisteredFacesAreFoundByName) {
    InterfaceFonts fonts;
    fonts.registerFontFiles(InterfaceFonts::resourceFontFolder);
    const std::optional<QFont> regular = fonts.fontNamed("Lato-Regular", 13);
    const std::optional<QFont> bold = fonts.fontNamed("Lato-Bold", 16);
    ASSERT_TRUE(regular.has_value());
    ASSERT_TRUE(bold.has_value());
    EXPECT_EQ(QFontInfo(*regular).family(), "Lato");
    EXPECT_EQ(QFontInfo(*regular).pixelSize(), 13);
    EXPECT_LT(QFontInfo(*regular).weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(*bold).family(), "Lato");
    EXPECT_EQ(QFontInfo(*bold).pixelSize(), 16);
    EXPECT_GE(QFontInfo(*bold).weight(), QFont::Bold);
    EXPECT_FALSE(fonts.fontNamed("Lato-Hairline", 13).has_value());
}

TEST(InterfaceFonts, UnregisteredFaceFallsBackToTheSystemFontOf14) {
    // Nothing has registered the shared fonts in this test.
    const QFont bold = interfaceBoldFont(16);
    EXPECT_EQ(bold.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(bold.pixelSize(), 14);
    EXPECT_TRUE(bold.bold());
    const QFont regular = interfaceRegularFont(30);
    EXPECT_EQ(regular.pixelSize(), 14);
    EXPECT_FALSE(regular.bold());

    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    EXPECT_EQ(QFontInfo(interfaceBoldFont(16)).family(), "Lato");
    EXPECT_EQ(interfaceBoldFont(16).pixelSize(), 16);
}

} // namespace
