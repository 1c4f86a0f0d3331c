#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString settingsPath(const QString& test) {
    return TestSupport::freshFolder(test) + "/defaults.json";
}

TEST(UserDefaults, PersistsNestedValuesAndKeepsTextApartFromNumbers) {
    const QString path = settingsPath("defaults-roundtrip");
    {
        UserDefaults defaults(path);
        QVariantMap server{
            {"uuid", "A1"}, {"port", "5109"}, {"lastupdate", "1700000000.25"}, {"ssl_bypass", true}};
        defaults.setObject(QVariantList{server}, "servers");
        defaults.setObject(2, "sort order");
        defaults.setObject(QVariantMap{{"cpu", 1}, {"network", 2}}, "Display-Modes");
    }
    UserDefaults reread(path);
    const QVariantMap server = reread.arrayForKey("servers").value(0).toMap();
    EXPECT_EQ(server.value("port").typeId(), QMetaType::QString);
    EXPECT_EQ(server.value("port").toString(), "5109");
    EXPECT_EQ(server.value("lastupdate").typeId(), QMetaType::QString);
    EXPECT_EQ(server.value("ssl_bypass").typeId(), QMetaType::Bool);
    EXPECT_EQ(reread.integerForKey("sort order"), 2);
    EXPECT_EQ(reread.dictionaryForKey("Display-Modes").value("network").toInt(), 2);
}

TEST(UserDefaults, FallsBackToRegisteredDefaults) {
    UserDefaults defaults(settingsPath("defaults-registered"));
    defaults.registerDefaults({{"iCloud Sync", 1}, {"Sourcelist-Hidden", false}, {"name", "x"}});
    EXPECT_TRUE(defaults.boolForKey("iCloud Sync"));
    defaults.setObject(0, "iCloud Sync");
    EXPECT_FALSE(defaults.boolForKey("iCloud Sync"));
    defaults.removeObjectForKey("iCloud Sync");
    EXPECT_TRUE(defaults.boolForKey("iCloud Sync"));
    EXPECT_FALSE(defaults.objectForKey("missing").isValid());
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_TRUE(defaults.arrayForKey("name").isEmpty());
    // Texts read as numbers and booleans the lenient way.
    defaults.setObject("12 monkeys", "count");
    EXPECT_EQ(defaults.integerForKey("count"), 12);
    EXPECT_TRUE(defaults.boolForKey("count"));
}

TEST(UserDefaults, KeepsADamagedFileAsideAndStartsFromDefaults) {
    const QString path = settingsPath("defaults-damaged");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"servers\": [ oops");
    }
    UserDefaults defaults(path);
    defaults.registerDefaults({{"iCloud Sync", 1}});
    EXPECT_TRUE(defaults.boolForKey("iCloud Sync"));
    EXPECT_FALSE(defaults.objectForKey("servers").isValid());

    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"defaults.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"servers\": [ oops");

    defaults.setObject("B", "uuid");
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "B");
}

TEST(UserDefaults, ATopLevelListIsNotASettingsFile) {
    const QString path = settingsPath("defaults-list");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[1, 2]");
    }
    UserDefaults defaults(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(defaults.canSave());
}

} // namespace
