// The translation tables compiled into the program.
#include "TestSupport.h"
#include "platform/PropertyList.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A map returns its keys sorted, so two tables compare equal whatever the order of entries in
// their files. Anything but a map fails the expectation and gives an empty list.
QStringList keysOf(const QString& path) {
    const QVariant table = PropertyList::readFile(path);
    EXPECT_EQ(table.typeId(), QMetaType::QVariantMap) << path.toStdString();
    return table.toMap().keys();
}

TEST(ShippedTranslations, EveryLanguageTranslatesEveryKey) {
    const QStringList languages = QDir(":/").entryList({"*.lproj"}, QDir::Dirs);
    EXPECT_EQ(languages, (QStringList{"de.lproj", "en.lproj"}));
    const QStringList english = keysOf(":/en.lproj/Localizable.strings");
    // Guards the comparisons below: without a known key, two empty tables would count as equal.
    EXPECT_TRUE(english.contains("Log"));
    const QVariantMap menus = PropertyList::readFile(":/MainMenuTranslations.plist").toMap();
    const QStringList englishMenu = menus.value("en.lproj").toMap().keys();
    EXPECT_TRUE(englishMenu.contains("Quit APPLICATIONNAME"));
    for (const QString& language : languages) {
        EXPECT_EQ(keysOf(":/" + language + "/Localizable.strings"), english) << language.toStdString();
        EXPECT_EQ(menus.value(language).toMap().keys(), englishMenu) << language.toStdString();
    }
}

TEST(ShippedTranslations, GermanIsLookedUpByThePreferredLanguage) {
    UserDefaults defaults(TestSupport::freshFolder("shipped-translations") + "/defaults.json");
    // The region is dropped to find a table: "de-CH" gives "de", and the second choice "en" is not
    // reached.
    defaults.setObject(QStringList{"de-CH", "en"}, "NSLanguages");
    Translations translations(":", defaults);
    EXPECT_EQ(translations.language(), "de");
    EXPECT_EQ(translations.localizedString("Log", {}), "Protokoll");
    EXPECT_EQ(translations.localizedString("Quit Orvix View", Translations::menuTable), "Orvix View beenden");
    // The key with the placeholder and the key with the real program name give the same text, and
    // that text carries the real name.
    EXPECT_EQ(translations.localizedString("Quit APPLICATIONNAME", Translations::menuTable),
              "Orvix View beenden");
}

} // namespace
