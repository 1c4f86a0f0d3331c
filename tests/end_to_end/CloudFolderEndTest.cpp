// The program as its entry point runs it, ended by a signal while its cloud folder is slow or hangs, as a
// network folder may: it ends without waiting for what only reads, writes what the mirror was asked to
// write, and exits normally, whatever its folder's thread still does.
#include "HeldFile.h"
#include "HeldOpens.h"
#include "ProgramProfile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

QByteArray record(const QString& uuid, const QString& name, bool deleted) {
    QJsonObject fields{{"uuid", uuid}, {"name", name},        {"address", "127.0.0.1"},
                       {"port", 9},    {"ssl_bypass", false}, {"lastupdate", 1700000000.5}};
    if (deleted)
        fields.insert("deleted", 1);
    return QJsonDocument(QJsonObject{{"recordType", "Server"}, {"fields", fields}}).toJson();
}

QJsonObject jsonIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// A profile used for years: thousands of records of servers deleted long ago; four servers deleted here whose
// records are not marked yet, a server listed here that has no record, and one from another computer, all
// in the first files by name.
struct LongUsedProfile {
    LongUsedProfile() {
        std::vector<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < 3000; ++i)
            files.emplace_back(QStringLiteral("A%1.json").arg(i, 5, 10, QChar('0')),
                               record(QStringLiteral("Gone%1").arg(i), "Gone", true));
        for (const QString& uuid : deletedHere)
            files.emplace_back("0-" + uuid + ".json", record(uuid, uuid, false));
        files.emplace_back("0-L1.json", record("L1", "Living", false));
        TestSupport::writeFiles(cloud, files);
        const QJsonObject listed{{"uuid", "S1"}, {"name", "Listed"},    {"address", "127.0.0.1"},
                                 {"port", "9"},  {"ssl_bypass", false}, {"lastupdate", "1700000000.5"}};
        TestSupport::writeFiles(
            home.settingsFolder(),
            {{"defaults.json",
              QJsonDocument(QJsonObject{{"iCloud Sync", true},
                                        {"servers", QJsonArray{listed}},
                                        {"deletedServers", QJsonArray::fromStringList(deletedHere)}})
                  .toJson()}});
    }

    // Started once its mirror has merged the other computer's server, with the marks and the upload asked.
    bool start() {
        home.start(program, QProcess::MergedChannels);
        return TestSupport::waitUntil([&] {
            return program.state() == QProcess::NotRunning ||
                   jsonIn(settings()).value("servers").toArray().size() == 2;
        });
    }

    bool said(const QString& text) {
        output += program.readAll();
        return output.contains(text.toUtf8());
    }
    // The end of what it said, for a failure's message.
    std::string lastSaid() const { return output.right(4000).toStdString(); }

    QString settings() const { return home.settings(); }
    QJsonObject recordIn(const QString& fileName) const { return jsonIn(cloud + "/" + fileName); }
    bool markedDeleted(const QString& uuid) const {
        return recordIn("0-" + uuid + ".json").value("fields").toObject().value("deleted").toInt() == 1;
    }
    // The records of the listed server, uploaded at the start.
    int recordsOfListed() const {
        int records = 0;
        for (const QString& name : QDir(cloud).entryList({"*.json"}, QDir::Files))
            records += recordIn(name).value("fields").toObject().value("uuid").toString() == "S1";
        return records;
    }

    const QStringList deletedHere{"D1", "D2", "D3", "D4"};
    const ProgramProfile home;
    const QString cloud = home.cloudFolder();
    QProcess program;
    QByteArray output;
};

} // namespace

TEST(ProgramEnd, AnEndWhileASlowCloudFolderIsReadWritesWhatWasAskedAtOnceAndExitsNormally) {
    if (!ProgramProfile::ownNetworkPossible())
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    LongUsedProfile profile;
    {
        // Each file takes as long to open as on a network folder.
        HeldOpens slow(profile.cloud, false,
                       [](const HeldOpens::Opened&) { std::this_thread::sleep_for(3ms); });
        if (!slow.failure().isEmpty())
            GTEST_SKIP() << slow.failure().toStdString();
        ASSERT_TRUE(profile.start());
        ASSERT_EQ(profile.program.state(), QProcess::Running) << profile.lastSaid();
        ASSERT_EQ(::kill(pid_t(profile.program.processId()), SIGTERM), 0);
        ASSERT_TRUE(profile.program.waitForFinished(TestSupport::patienceMs));
    }
    EXPECT_FALSE(profile.said("invalid")) << profile.lastSaid();
    EXPECT_EQ(profile.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(profile.program.exitCode(), 0);
    for (const QString& uuid : profile.deletedHere)
        EXPECT_TRUE(profile.markedDeleted(uuid)) << uuid.toStdString();
    EXPECT_EQ(profile.recordsOfListed(), 1);
}

TEST(ProgramEnd, AnEndWhileTheCloudFolderHangsExitsNormallyOnceTheSettingsAreWritten) {
    if (!ProgramProfile::ownNetworkPossible())
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    LongUsedProfile profile;
    // A mark waits in its rename over this file until it is released.
    HeldFile held(profile.cloud + "/0-D1.json");
    if (!held.failure().isEmpty())
        GTEST_SKIP() << held.failure().toStdString();
    ASSERT_TRUE(profile.start());
    ASSERT_EQ(profile.program.state(), QProcess::Running) << profile.lastSaid();
    ASSERT_EQ(::kill(pid_t(profile.program.processId()), SIGTERM), 0);

    // The program gives up on the folder; its thread stays held until the file is released.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return profile.said("did not answer"); })) << profile.lastSaid();
    held.release();
    ASSERT_TRUE(profile.program.waitForFinished(TestSupport::patienceMs));
    EXPECT_FALSE(profile.said("invalid")) << profile.lastSaid();
    EXPECT_EQ(profile.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(profile.program.exitCode(), 0);
    EXPECT_EQ(jsonIn(profile.settings()).value("servers").toArray().size(), 2);
}
