#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using TestSupport::waitUntil;

namespace {

QString settingsPath(const QString& test) {
    return TestSupport::freshFolder(test) + "/defaults.json";
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesBeside(const QString& path) {
    return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
}

// Writes to files of this process stop at the given size while it lives: the write that would pass it fails
// (with the signal that would end the process ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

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
    ASSERT_TRUE(defaults.flush());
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

TEST(UserDefaults, AFileLargerThanTheLimitIsSetAsideUnreadAndTheDefaultsUsed) {
    const QString path = settingsPath("defaults-oversized");
    // Valid settings, padded past the limit.
    QByteArray bytes = "{\"uuid\": \"A\"}";
    bytes.append(QByteArray(UserDefaults::maximumFileSize + 1 - bytes.size(), ' '));
    TestSupport::writeFiles(QFileInfo(path).absolutePath(), {{"defaults.json", bytes}});

    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.objectForKey("uuid").isValid());
    EXPECT_TRUE(defaults.canSave());
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"defaults.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath() + "/" + aside.first()).size(), bytes.size());
}

TEST(UserDefaults, ChangesAreSavedTogetherOnceTheEventLoopTurns) {
    const QString path = settingsPath("defaults-coalesced");
    UserDefaults defaults(path);
    defaults.setObject("A", "uuid");
    defaults.setObject(2, "sort order");
    defaults.removeObjectForKey("sort order");
    defaults.setObject(true, "iCloud Sync");
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written inside the calls";
    EXPECT_EQ(defaults.stringForKey("uuid"), "A");

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }));
    ASSERT_TRUE(defaults.flush());
    const UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey("uuid"), "A");
    EXPECT_FALSE(reread.objectForKey("sort order").isValid());
    EXPECT_TRUE(reread.boolForKey("iCloud Sync"));
}

TEST(UserDefaults, WhatIsPendingWhenTheApplicationQuitsIsWritten) {
    const QString path = settingsPath("defaults-quit");
    UserDefaults defaults(path);
    defaults.setObject("before quitting", "uuid");
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "before quitting");
}

TEST(UserDefaults, ASaveThatFailsLeavesThePreviousFileWholeAndTheSettingsInMemory) {
    const QString path = settingsPath("defaults-failed-save");
    UserDefaults defaults(path);
    defaults.setObject(QVariantList(20, QVariantMap{{"uuid", "A1"}, {"name", "Server"}}), "servers");
    ASSERT_TRUE(defaults.flush());
    const QByteArray previous = contentsOf(path);
    ASSERT_GT(previous.size(), 1024);

    defaults.setObject("B", "uuid");
    {
        const FileSizeLimit limit(1024);
        EXPECT_FALSE(defaults.flush());
    }
    EXPECT_EQ(contentsOf(path), previous);
    EXPECT_EQ(filesBeside(path), QStringList{"defaults.json"}) << "no partial file is left";
    EXPECT_EQ(defaults.stringForKey("uuid"), "B");
    EXPECT_EQ(defaults.arrayForKey("servers").size(), 20);

    // What failed is still pending: the next flush writes it.
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "B");
}

} // namespace
