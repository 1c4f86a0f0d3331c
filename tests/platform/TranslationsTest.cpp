/*
 * Checks how a language is picked from a preference list, and how texts are then looked up in
 * per-language string tables and in one menu table shared by all languages. The fixture writes
 * small resources to a fresh folder and stores the preference in a real defaults object, which the
 * tests change while keeping the same lookup object. Since that object holds on to tables it has
 * read, the order of lookups within a test is part of what is tested. A null result means no
 * translation, an empty one an entry without text.
 */
#include "platform/Translations.h"

#include "TestSupport.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, since opening a file does not. An existing file is truncated,
// so a second call replaces its contents. A failed assertion here leaves only this helper, and the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Has an entry for German alone, which the tests with English preferred depend on. Inside the
// fixture the bare name means this XML, while Translations::menuTable is the name passed to a
// lookup.
const QByteArray menuTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>de.lproj</key><dict>
    <key>Quit APPLICATIONNAME</key><string>APPLICATIONNAME beenden</string>
    <key>Edit</key><string>Bearbeiten</string>
    <key>Empty</key><string></string>
</dict>
</dict></plist>
)";

// A resource folder with English and German and a user defaults file with its language preference.
class TranslationsLookup : public testing::Test {
protected:
    // Members are initialized in the order declared, so the folder must stay above the two that
    // build their paths from it. The resource files follow later, in SetUp, when the lookup object
    // already exists.
    QString folder = TestSupport::freshFolder("translations");
    UserDefaults defaults{folder + "/defaults.json"};
    Translations translations{folder + "/resources", defaults};

    void SetUp() override {
        writeFile(folder + "/resources/en.lproj/Localizable.strings", "\"Download\" = \"Download\";");
        writeFile(folder + "/resources/de.lproj/Localizable.strings",
                  "\"Download\" = \"Empfangen\";\n\"Upload\" = \"\";\n");
        writeFile(folder + "/resources/MainMenuTranslations.plist", menuTable);
        defaults.setObject(QStringList{"de"}, "NSLanguages");
    }
};

TEST(Translations, PreferredLocalizationFollowsThePreferencesInOrder) {
    const QStringList available = {"en", "de", "pt-BR", "zh-Hans"};
    // Tags are matched without regard to case and with "_" like "-". "zh-Hans-CN" is shortened to
    // "zh-Hans", while "pt" is widened to "pt-BR". With no match the result is empty, not the
    // first available language.
    const std::pair<QStringList, QString> cases[] = {
        {{"de"}, "de"},       {{"de-AT"}, "de"},  {{"de_CH"}, "de"},
        {{"fr", "de"}, "de"}, {{"pt"}, "pt-BR"},  {{"zh-Hans-CN"}, "zh-Hans"},
        {{"EN-us"}, "en"},    {{"fr", "it"}, ""}, {{}, ""},
    };
    for (const auto& [preferences, expected] : cases)
        EXPECT_EQ(Translations::preferredLocalization(available, preferences), expected)
            << preferences.join(",").toStdString();
}

TEST_F(TranslationsLookup, TablesAreTranslatedInTheChosenLanguage) {
    EXPECT_EQ(translations.language(), "de");
    EXPECT_EQ(translations.localizedString("Download", {}), "Empfangen");
    // An empty translation exists but counts as missing for the callers.
    EXPECT_EQ(translations.localizedString("Upload", {}), "");
    // Qt compares a null string as equal to "", so only isNull tells a missing entry from an empty
    // one.
    EXPECT_TRUE(translations.localizedString("Missing", {}).isNull());
    EXPECT_TRUE(translations.localizedString("Download", "Other").isNull());

    defaults.setObject(QStringList{"en-GB"}, "NSLanguages");
    EXPECT_EQ(translations.language(), "en");
    // Tables are kept by file name: a table once read stays, whatever the language is now.
    EXPECT_EQ(translations.localizedString("Download", {}), "Empfangen");
}

TEST_F(TranslationsLookup, TableMissingAtFirstIsPickedUpLaterAndThenNeverReread) {
    EXPECT_TRUE(translations.localizedString("Ping", "Tools").isNull());
    writeFile(folder + "/resources/de.lproj/Tools.strings", "\"Ping\" = \"Anpingen\";");
    EXPECT_EQ(translations.localizedString("Ping", "Tools"), "Anpingen");
    writeFile(folder + "/resources/de.lproj/Tools.strings", "\"Ping\" = \"Geändert\";");
    EXPECT_EQ(translations.localizedString("Ping", "Tools"), "Anpingen");
}

TEST_F(TranslationsLookup, TheLanguageIsChosenAgainWheneverTheSettingChanges) {
    writeFile(folder + "/resources/en.lproj/Tools.strings", "\"Ping\" = \"Ping them\";");
    writeFile(folder + "/resources/de.lproj/Tools.strings", "\"Ping\" = \"Anpingen\";");
    // Asking once before the steps gives the object an earlier choice that each change must
    // replace.
    EXPECT_EQ(translations.language(), "de");
    struct Step {
        const char* change;
        std::function<void()> apply;
        QString language;
    };
    // The steps build on each other and cannot be reordered: "de-CH" is registered while "en-GB"
    // still hides it, and shows as "de" only once the user's value is removed.
    const Step steps[] = {
        {"a text", [&] { defaults.setObject("en-GB", "NSLanguages"); }, "en"},
        {"a registered value under the user's",
         [&] {
             defaults.registerDefaults({{"NSLanguages", QStringList{"de-CH"}}});
         },
         "en"},
        {"the user's value removed", [&] { defaults.removeObjectForKey("NSLanguages"); }, "de"},
        {"another registered value",
         [&] {
             defaults.registerDefaults({{"NSLanguages", QStringList{"fr"}}});
         },
         ""},
        {"a list",
         [&] {
             defaults.setObject(QStringList{"it", "en"}, "NSLanguages");
         },
         "en"},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(translations.language(), step.language) << step.change;
    }
    // A table first read now comes in the language chosen last.
    EXPECT_EQ(translations.localizedString("Ping", "Tools"), "Ping them");
}

TEST_F(TranslationsLookup, MenuTitlesGetTheApplicationName) {
    EXPECT_EQ(translations.localizedString("Quit APPLICATIONNAME", Translations::menuTable),
              "Orvix View beenden");
    // A title that already carries the real name finds the same entry as the one with the
    // placeholder.
    EXPECT_EQ(translations.localizedString("Quit Orvix View", Translations::menuTable), "Orvix View beenden");
    EXPECT_EQ(translations.localizedString("Edit", Translations::menuTable), "Bearbeiten");
    EXPECT_EQ(translations.localizedString("Empty", Translations::menuTable), "");
    EXPECT_TRUE(translations.localizedString("View", Translations::menuTable).isNull());
}

TEST_F(TranslationsLookup, WithoutALanguageNothingIsTranslatedAndTheMenuTableIsLookedForAgain) {
    defaults.setObject(QStringList{"fr"}, "NSLanguages");
    EXPECT_TRUE(translations.language().isEmpty());
    EXPECT_TRUE(translations.localizedString("Edit", Translations::menuTable).isNull());
    EXPECT_TRUE(translations.localizedString("Download", {}).isNull());
    // A single text serves as a preference just as a list does.
    defaults.setObject("de", "NSLanguages");
    EXPECT_EQ(translations.localizedString("Edit", Translations::menuTable), "Bearbeiten");
}

TEST_F(TranslationsLookup, MenuTableFoundWithoutTheLanguagesEntryStaysEmpty) {
    defaults.setObject(QStringList{"en"}, "NSLanguages");
    // This lookup finds the file but no English entry, and that empty result is kept, so switching
    // to German below changes nothing. Without any language, as in the test above, nothing is
    // kept.
    EXPECT_TRUE(translations.localizedString("Edit", Translations::menuTable).isNull());
    defaults.setObject(QStringList{"de"}, "NSLanguages");
    EXPECT_TRUE(translations.localizedString("Edit", Translations::menuTable).isNull());
}

TEST(Translations, PlainFunctionsFallBackToTheFallbackOrTheKey) {
    // The compiled-in resources are not linked here: nothing has a translation.
    EXPECT_EQ(translatedString("Download"), "Download");
    EXPECT_EQ(translatedString("Download", "Fallback"), "Fallback");
    // An empty fallback still counts as given, so it is returned instead of the key.
    EXPECT_EQ(translatedString("Download", "", "Tools"), "");
    EXPECT_EQ(menuString("Quit APPLICATIONNAME"), "Quit APPLICATIONNAME");
}

} // namespace
