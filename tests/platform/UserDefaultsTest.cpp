#include "platform/UserDefaults.h"

#include "LoggedLines.h"
#include "QtPrinting.h"
#include "TestSupport.h"
#include "TestUser.h"
#include "platform/FileDescriptor.h"
#include "platform/ProfileFile.h"
#include "platform/ReplacingFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// What is at a path, without following a link: its kind and, for a plain file, its bytes.
QString whatIsAt(const QString& path) {
    struct stat status;
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return "nothing";
    if (S_ISFIFO(status.st_mode))
        return "fifo";
    if (S_ISDIR(status.st_mode))
        return "directory";
    if (S_ISLNK(status.st_mode))
        return "link";
    return "file: " + QString::fromUtf8(contentsOf(path));
}

// Counts the files made in a folder, as the kernel tells them.
class FilesMade {
public:
    explicit FilesMade(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE);
    }
    ~FilesMade() { close(m_fd); }

    int count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;
                 at += sizeof(inotify_event) + ((inotify_event*)at)->len)
                ++m_count;
        }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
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

TEST(UserDefaults, AFileNearTheLimitThatWasReadIsSavedAgainAndReadBack) {
    const QString path = settingsPath("defaults-near-limit");
    // Written compactly, as another program or an older version may have: indented, it takes far more.
    QByteArray bytes = "{\"servers-cache\":{";
    for (int i = 0; bytes.size() < UserDefaults::maximumFileSize - 200; ++i)
        bytes +=
            "\"" + QByteArray::number(i) + "\":{\"Display-Modes\":{\"cpu\":1,\"memory\":2},\"platform\":7},";
    bytes += "\"end\":{}}}";
    ASSERT_LE(bytes.size(), UserDefaults::maximumFileSize);
    TestSupport::writeFiles(QFileInfo(path).absolutePath(), {{"defaults.json", bytes}});

    UserDefaults defaults(path);
    const qsizetype servers = defaults.dictionaryForKey("servers-cache").size();
    ASSERT_GT(servers, 100000);
    defaults.setObject("B", "uuid");
    ASSERT_TRUE(defaults.flush());
    EXPECT_LE(QFileInfo(path).size(), UserDefaults::maximumFileSize);
    const UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey("uuid"), "B");
    EXPECT_EQ(reread.dictionaryForKey("servers-cache").size(), servers);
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

namespace {

struct UnopenableCase {
    const char* name;
    std::function<void(const QString& path)> make;
    // How the system says it, or the program where the system says nothing.
    QString reason;
    QString left;
};

TEST(UserDefaults, AFileThatCannotBeOpenedIsLeftAsItIsAndNothingIsSavedOverIt) {
    // Root reads whatever the modes say.
    RUN_AS_TEST_USER(TestUser::Kind::Ordinary);
    const std::vector<UnopenableCase> cases{
        // Opened the plain way, a FIFO keeps the program waiting for a writer before its window.
        {"fifo", [](const QString& path) { mkfifo(QFile::encodeName(path).constData(), 0600); },
         "not a plain file", "fifo"},
        {"directory", [](const QString& path) { QDir().mkpath(path + "/inside"); }, "not a plain file",
         "directory"},
        {"link to itself",
         [](const QString& path) {
             symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData());
         },
         qt_error_string(ELOOP), "link"},
        {"unreadable",
         [](const QString& path) {
             TestSupport::writeFiles(QFileInfo(path).absolutePath(),
                                     {{"defaults.json", "{\"servers\": []}"}});
             chmod(QFile::encodeName(path).constData(), 0);
         },
         qt_error_string(EACCES), "file: "},
    };
    for (const UnopenableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            settingsPath(QStringLiteral("defaults-unopenable-%1").arg(c.name).replace(' ', '-'));
        c.make(path);
        const QString before = whatIsAt(path);
        ASSERT_TRUE(before.startsWith(c.left)) << before.toStdString();
        const LoggedLines log("orvix.settings");

        UserDefaults defaults(path);
        defaults.registerDefaults({{"iCloud Sync", 1}});
        EXPECT_TRUE(defaults.boolForKey("iCloud Sync"));
        EXPECT_FALSE(defaults.canSave());
        defaults.setObject("changed", "uuid");
        EXPECT_FALSE(defaults.flush());
        EXPECT_EQ(defaults.stringForKey("uuid"), "changed") << "the program goes on with it in memory";

        EXPECT_EQ(whatIsAt(path), before);
        EXPECT_EQ(filesBeside(path), QFileInfo(path).isFile() ? QStringList{"defaults.json"} : QStringList())
            << "nothing is set aside, nothing is left beside";
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines()[0].contains(path));
        EXPECT_TRUE(log.lines()[0].contains(c.reason)) << log.lines()[0].toStdString();
    }
}

// A tmpfs of this process's own mount namespace, gone with the process whatever happens to the test: a disk
// that fills up or turns read-only, for root as for anyone. Only root may make one.
class PrivateFileSystem {
public:
    explicit PrivateFileSystem(const QString& folder, qint64 bytes) : m_folder(QFile::encodeName(folder)) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~PrivateFileSystem() {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    PrivateFileSystem(const PrivateFileSystem&) = delete;
    PrivateFileSystem& operator=(const PrivateFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    bool setReadOnly(bool readOnly) {
        return mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                     nullptr) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Fills the file system that holds the folder, to its last byte.
void fill(const QString& folder) {
    QFile filler(folder + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
    while (filler.write(block.left(1)) > 0) {
    }
}

struct FailedSaveCase {
    const char* name;
    // The user that meets the fault, where it matters.
    std::optional<TestUser::Kind> user;
    // Whether it needs a file system of its own, which takes root.
    bool ownFileSystem;
    // Makes the saves fail, on the folder of the settings once they were saved; lifts that again.
    std::function<void(const QString& folder, UserDefaults& defaults, PrivateFileSystem* disk)> fail;
    std::function<void(const QString& folder, UserDefaults& defaults, PrivateFileSystem* disk)> lift;
    QString reason;
};

class FailedSave : public testing::TestWithParam<FailedSaveCase> {};

void PrintTo(const FailedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(FailedSave, ASaveThatFailsSaysWhyOnceAndLeavesThePreviousFileWhole) {
    const FailedSaveCase& c = GetParam();
    if (c.user)
        RUN_AS_TEST_USER(*c.user);
    const QString folder = TestSupport::freshFolder(QStringLiteral("defaults-failing-%1").arg(c.name));
    std::optional<PrivateFileSystem> disk;
    if (c.ownFileSystem) {
        disk.emplace(folder, 256 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "cannot mount a file system of its own: " << qPrintable(qt_error_string(errno));
    }
    const QString path = folder + "/defaults.json";
    UserDefaults defaults(path);
    defaults.setObject(QVariantList(20, QVariantMap{{"uuid", "A1"}, {"name", "Server"}}), "servers");
    ASSERT_TRUE(defaults.flush());

    const LoggedLines log("orvix.settings");
    c.fail(folder, defaults, disk ? &*disk : nullptr);
    const QString previous = whatIsAt(path);
    defaults.setObject("B", "uuid");
    EXPECT_FALSE(defaults.flush());
    defaults.setObject("C", "uuid");
    EXPECT_FALSE(defaults.flush());
    EXPECT_EQ(whatIsAt(path), previous);
    EXPECT_FALSE(filesBeside(path).join(' ').contains(".defaults.json")) << "no temporary file is left";
    ASSERT_EQ(log.lines().size(), 1) << "said once while it fails: " << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[0].contains(path));
    EXPECT_TRUE(log.lines()[0].contains(c.reason)) << log.lines()[0].toStdString();

    // As the program ends no save follows: the changes are lost, and it says so, and why.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[1].contains(c.reason)) << log.lines()[1].toStdString();
    EXPECT_TRUE(log.lines()[1].contains("changes made since it was written are lost"))
        << log.lines()[1].toStdString();

    c.lift(folder, defaults, disk ? &*disk : nullptr);
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "C");
    EXPECT_EQ(log.lines().size(), 3) << "and said that it works again";
}

// Writes to files of this process stop at that size while the limit lives.
std::optional<FileSizeLimit> fileSizeLimit;

// Lists in lists, that many levels of them.
QVariant nestedLists(int levels) {
    QVariant value = 0;
    for (int level = 0; level < levels; ++level)
        value = QVariantList{value};
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSave,
    testing::Values(
        FailedSaveCase{"directory", std::nullopt, false,
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) {
                           QFile::rename(folder + "/defaults.json", folder + "/kept.json");
                           QDir().mkpath(folder + "/defaults.json");
                       },
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) {
                           QDir().rmdir(folder + "/defaults.json");
                       },
                       qt_error_string(EISDIR)},
        FailedSaveCase{"file-size-limit", std::nullopt, false,
                       [](const QString&, UserDefaults&, PrivateFileSystem*) { fileSizeLimit.emplace(1024); },
                       [](const QString&, UserDefaults&, PrivateFileSystem*) { fileSizeLimit.reset(); },
                       qt_error_string(EFBIG)},
        // What is written must be read back at the next start, or every setting goes with it.
        FailedSaveCase{
            "larger-than-read-back", std::nullopt, false,
            [](const QString&, UserDefaults& defaults, PrivateFileSystem*) {
                defaults.setObject(QString(UserDefaults::maximumFileSize, 'x'), "model");
            },
            [](const QString&, UserDefaults& defaults, PrivateFileSystem*) {
                defaults.removeObjectForKey("model");
            },
            QStringLiteral("more than the %1 bytes that are read back").arg(UserDefaults::maximumFileSize)},
        // The reader takes the outermost dictionary and 1023 levels below it.
        FailedSaveCase{"deeper-than-read-back", std::nullopt, false,
                       [](const QString&, UserDefaults& defaults, PrivateFileSystem*) {
                           defaults.setObject(nestedLists(1024), "deep");
                       },
                       [](const QString&, UserDefaults& defaults, PrivateFileSystem*) {
                           defaults.setObject(nestedLists(1023), "deep");
                       },
                       "nest deeper than the 1024 levels that are read back"},
        // As the user's own editors and Qt's writer do, a file the user made read-only is not replaced.
        FailedSaveCase{"read-only-file", TestUser::Kind::Ordinary, false,
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) {
                           chmod(QFile::encodeName(folder + "/defaults.json").constData(), 0444);
                       },
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) {
                           chmod(QFile::encodeName(folder + "/defaults.json").constData(), 0644);
                       },
                       qt_error_string(EACCES)},
        FailedSaveCase{"full-disk", TestUser::Kind::Root, true,
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) { fill(folder); },
                       [](const QString& folder, UserDefaults&, PrivateFileSystem*) {
                           QFile::remove(folder + "/filler");
                       },
                       qt_error_string(ENOSPC)},
        FailedSaveCase{"read-only-disk", TestUser::Kind::Root, true,
                       [](const QString&, UserDefaults&, PrivateFileSystem* disk) {
                           ASSERT_TRUE(disk->setReadOnly(true));
                       },
                       [](const QString&, UserDefaults&, PrivateFileSystem* disk) {
                           ASSERT_TRUE(disk->setReadOnly(false));
                       },
                       qt_error_string(EROFS)}),
    [](const testing::TestParamInfo<FailedSaveCase>& info) {
        return QString(info.param.name).remove('-').toStdString();
    });

TEST(UserDefaults, AFailedSaveIsTriedAgainAfterAPauseThatDoublesNotAtEveryChange) {
    const QString folder = TestSupport::freshFolder("defaults-retried");
    const QString path = folder + "/defaults.json";
    constexpr int firstPauseMs = 100;
    UserDefaults defaults(path, std::chrono::milliseconds(firstPauseMs));
    QDir().mkpath(path);
    FilesMade attempts(folder);
    const LoggedLines log("orvix.settings");

    // A change at every turn of the event loop, as a busy window makes them.
    int changes = 0;
    QTimer changing;
    QObject::connect(&changing, &QTimer::timeout, [&] { defaults.setObject(++changes, "count"); });
    QElapsedTimer elapsed;
    elapsed.start();
    changing.start(0);
    // Each attempt makes its temporary file; the fourth comes after pauses of 100, 200 and 400 ms.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return attempts.count() >= 4; }));
    EXPECT_GE(elapsed.elapsed(), 7 * firstPauseMs) << attempts.count() << " attempts";
    EXPECT_GT(changes, attempts.count());
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[0].contains(qt_error_string(EISDIR)));

    // Once the fault is gone, the next attempt saves what was changed last, with no change needed.
    changing.stop();
    ASSERT_TRUE(QDir().rmdir(path));
    // A save taken before the last change may be the one that succeeds first; the last change follows it.
    const auto saved = [&] {
        return QJsonDocument::fromJson(contentsOf(path)).object().value("count").toInt();
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return saved() == changes && log.lines().size() == 2; }))
        << saved() << " of " << changes << " saved; it says that it works again: " << log.lines().size() - 1;
}

} // namespace

namespace {

struct LinkedCase {
    const char* name;
    // The links made in the folder, each from its path to its target, as written.
    std::vector<std::pair<QString, QString>> links;
    // Where the settings land.
    QString file;
};

TEST(UserDefaults, SettingsBehindLinksAreWrittenWhereTheLinksEndAndEveryLinkStays) {
    const std::vector<LinkedCase> cases{
        // A profile kept in a synced folder, linked from a dot folder.
        {"chain",
         {{"defaults.json", "dot/orvix.json"}, {"dot/orvix.json", "../store/real.json"}},
         "store/real.json"},
        {"absolute", {{"defaults.json", "@/store/real.json"}}, "store/real.json"},
        // Followed through a linked folder: ".." leads out of where that folder's link points.
        {"through a linked folder",
         {{"defaults.json", "linked/orvix.json"},
          {"linked", "deep/folder"},
          {"deep/folder/orvix.json", "../real.json"}},
         "deep/real.json"},
        {"dangling",
         {{"defaults.json", "dot/orvix.json"}, {"dot/orvix.json", "../store/new.json"}},
         "store/new.json"},
    };
    for (const LinkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder =
            TestSupport::freshFolder(QString("defaults-linked-%1").arg(c.name).replace(' ', '-'));
        QDir(folder).mkpath("dot");
        QDir(folder).mkpath("store");
        QDir(folder).mkpath("deep/folder");
        for (const auto& [path, target] : c.links)
            ASSERT_EQ(symlink(QFile::encodeName(QString(target).replace('@', folder)).constData(),
                              QFile::encodeName(folder + "/" + path).constData()),
                      0);
        const QString file = folder + "/" + c.file;
        const bool existed = c.name != QStringLiteral("dangling");
        if (existed) {
            TestSupport::writeFiles(folder, {{c.file, "{\"uuid\": \"A\"}"}});
            chmod(QFile::encodeName(file).constData(), 0640);
        }

        {
            UserDefaults defaults(folder + "/defaults.json");
            EXPECT_EQ(defaults.stringForKey("uuid"), existed ? "A" : "");
            defaults.setObject("B", "uuid");
            ASSERT_TRUE(defaults.flush());
        }
        for (const auto& [path, target] : c.links)
            EXPECT_EQ(whatIsAt(folder + "/" + path), "link") << qPrintable(path);
        EXPECT_EQ(QJsonDocument::fromJson(contentsOf(file)).object().value("uuid").toString(), "B");
        struct stat status;
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
        if (existed) {
            EXPECT_EQ(status.st_mode & 07777, 0640u) << "the file keeps its permissions";
        }
        EXPECT_EQ(UserDefaults(folder + "/defaults.json").stringForKey("uuid"), "B");
    }
}

TEST(UserDefaults, ADamagedFileSetAsideNeverTakesThePlaceOfOneSetAsideBefore) {
    const QString path = settingsPath("defaults-damaged-twice");
    const QDateTime now = QDateTime::currentDateTime();
    // Copies set aside in each of the seconds that this test may take, by an earlier start.
    std::vector<std::pair<QString, QByteArray>> earlier;
    for (int second = 0; second < 30; ++second)
        earlier.emplace_back("defaults.json.damaged-" + now.addSecs(second).toString("yyyyMMdd-HHmmss"),
                             "earlier " + QByteArray::number(second));
    TestSupport::writeFiles(QFileInfo(path).absolutePath(), earlier);

    for (const QByteArray damaged : {"first {", "second {", "third {"}) {
        TestSupport::writeFiles(QFileInfo(path).absolutePath(), {{"defaults.json", damaged}});
        const LoggedLines log("orvix.settings");
        const UserDefaults defaults(path);
        EXPECT_TRUE(defaults.canSave());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains("it was kept as")) << qPrintable(log.lines()[0]);
    }
    QStringList kept;
    for (const QString& name : QDir(QFileInfo(path).absolutePath()).entryList({"defaults.json.damaged-*"}))
        kept.append(QString::fromUtf8(contentsOf(QFileInfo(path).absolutePath() + "/" + name)));
    EXPECT_EQ(kept.size(), 33);
    for (const auto& [name, content] : earlier)
        EXPECT_TRUE(kept.contains(QString::fromUtf8(content))) << qPrintable(name);
    for (const char* damaged : {"first {", "second {", "third {"})
        EXPECT_TRUE(kept.contains(damaged)) << damaged;
}

// The reason said is the system's word for the step that failed, not for a step after it.
TEST(UserDefaults, TheReasonSaidIsThatOfTheStepThatFailed) {
    RUN_AS_TEST_USER(TestUser::Kind::Ordinary);
    const QString closed = TestSupport::freshFolder("defaults-closed-folder");
    // Open again at the end, or the test's folders could not be removed.
    const auto reopen = qScopeGuard([&] { chmod(QFile::encodeName(closed).constData(), 0755); });
    {
        SCOPED_TRACE("a settings folder that cannot be made");
        ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0555), 0);
        const LoggedLines log("orvix.settings");
        UserDefaults defaults(closed + "/orvix-view/defaults.json");
        defaults.setObject("A", "uuid");
        EXPECT_FALSE(defaults.flush());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains("(" + qt_error_string(EACCES) + ")"))
            << qPrintable(log.lines()[0]);
    }
    {
        SCOPED_TRACE("a damaged file that cannot be set aside");
        ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0755), 0);
        TestSupport::writeFiles(closed, {{"defaults.json", "{ damaged"}});
        ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0555), 0);
        const LoggedLines log("orvix.settings");
        const UserDefaults defaults(closed + "/defaults.json");
        EXPECT_FALSE(defaults.canSave());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains("nor set aside (" + qt_error_string(EACCES) + ")"))
            << qPrintable(log.lines()[0]);
        EXPECT_EQ(contentsOf(closed + "/defaults.json"), "{ damaged");
    }
}

} // namespace

namespace {

// The version of the settings at the path; -1 where it holds no whole settings.
int versionAt(const QString& path) {
    const QJsonDocument document = QJsonDocument::fromJson(contentsOf(path));
    return document.isObject() ? document.object().value("version").toInt(-1) : -1;
}

// Reads each of the paths over and over while it lives, and counts the reads that found no whole settings.
class NameReader {
public:
    explicit NameReader(const QStringList& paths)
        : m_thread([this, paths] {
            while (!m_stop) {
                for (const QString& path : paths) {
                    ++m_reads;
                    if (versionAt(path) < 0)
                        ++m_broken;
                }
            }
        }) {}
    ~NameReader() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int reads() const { return m_reads; }
    int broken() const { return m_broken; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_reads = 0;
    std::atomic<int> m_broken = 0;
    std::thread m_thread;
};

TEST(UserDefaults, EveryNameOfAFileWithOtherNamesHoldsWholeSettingsThroughSavesAndAFullDisk) {
    // A disk of the test's own, to fill.
    RUN_AS_TEST_USER(TestUser::Kind::Root);
    const QString folder = TestSupport::freshFolder("defaults-hard-linked");
    PrivateFileSystem disk(folder, 4 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << qPrintable(qt_error_string(errno));
    const QString path = folder + "/defaults.json";
    const QString other = folder + "/other.json";
    UserDefaults defaults(path);
    const QString model(512 * 1024, 'x');
    const auto save = [&](int version) {
        defaults.setObject(version, "version");
        defaults.setObject(model, "model");
        return defaults.flush();
    };
    ASSERT_TRUE(save(0));
    ASSERT_EQ(link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    NameReader reader({path, other});
    for (int version = 1; version <= 20; ++version)
        ASSERT_TRUE(save(version));
    reader.stop();
    EXPECT_EQ(reader.broken(), 0) << "of " << reader.reads() << " reads";
    EXPECT_EQ(versionAt(path), 20);
    EXPECT_EQ(versionAt(other), 0) << "the other name keeps the settings it had, whole";

    fill(folder);
    EXPECT_FALSE(save(21));
    EXPECT_EQ(versionAt(path), 20);
    EXPECT_EQ(versionAt(other), 0);
    EXPECT_EQ(filesBeside(path), (QStringList{"defaults.json", "filler", "other.json"}));

    // Room for one new copy is all that a save takes.
    QFile filler(folder + "/filler");
    ASSERT_TRUE(filler.resize(filler.size() - 3 * model.size() / 2));
    EXPECT_TRUE(save(22));
    EXPECT_EQ(versionAt(path), 22);
    EXPECT_EQ(versionAt(other), 0);
}

struct AcrossDisksCase {
    const char* name;
    // The settings file's link, through a linked folder on the other disk.
    QString link;
    // Where the settings land on the other disk.
    QString file;
};

TEST(UserDefaults, ALinkThroughAFolderOnAnotherDiskIsSavedWhereTheSystemFindsItsFileAndNothingElsewhere) {
    // The other disk is a file system of the test's own.
    RUN_AS_TEST_USER(TestUser::Kind::Root);
    const std::vector<AcrossDisksCase> cases{
        {"existing", "linked/../real.json", "real.json"},
        {"missing", "linked/../new/real.json", "new/real.json"},
    };
    for (const AcrossDisksCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = TestSupport::freshFolder(QStringLiteral("defaults-across-%1").arg(c.name));
        const QString otherDisk =
            TestSupport::freshFolder(QStringLiteral("defaults-across-%1-disk").arg(c.name));
        PrivateFileSystem disk(otherDisk, 1024 * 1024);
        ASSERT_TRUE(disk.mounted()) << qPrintable(qt_error_string(errno));
        ASSERT_TRUE(QDir(otherDisk).mkpath("folder"));
        ASSERT_EQ(symlink(QFile::encodeName(otherDisk + "/folder").constData(),
                          QFile::encodeName(folder + "/linked").constData()),
                  0);
        ASSERT_EQ(symlink(QFile::encodeName(c.link).constData(),
                          QFile::encodeName(folder + "/defaults.json").constData()),
                  0);
        const bool existed = c.name == QStringLiteral("existing");
        if (existed)
            TestSupport::writeFiles(otherDisk, {{c.file, "{\"version\": 1}"}});

        {
            UserDefaults defaults(folder + "/defaults.json");
            EXPECT_EQ(defaults.integerForKey("version"), existed ? 1 : 0);
            defaults.setObject(2, "version");
            EXPECT_TRUE(defaults.flush());
        }
        EXPECT_EQ(versionAt(otherDisk + "/" + c.file), 2);
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(folder).entryList(everything), (QStringList{"defaults.json", "linked"}))
            << "nothing is made where the path, tidied as text, points";
        EXPECT_EQ(QDir(otherDisk).entryList(everything),
                  (QStringList{"folder", QString(c.file).section('/', 0, 0)}));
    }
}

TEST(UserDefaults, WhereTheSystemRefusesRenameFlagsADamagedFileIsStillSetAsideAndNeverOverAnother) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutRenameFlags);
    ASSERT_NE(renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE), 0);
    ASSERT_EQ(errno, EINVAL) << "the flags are refused here, as NFS refuses them";
    const QString path = settingsPath("defaults-damaged-without-rename-flags");
    const QString folder = QFileInfo(path).absolutePath();
    // Within one second, both take the same name first.
    for (const QByteArray damaged : {"first {", "second {"}) {
        TestSupport::writeFiles(folder, {{"defaults.json", damaged}});
        const UserDefaults defaults(path);
        EXPECT_TRUE(defaults.canSave());
        EXPECT_FALSE(QFile::exists(path));
    }
    QStringList kept;
    for (const QString& name : QDir(folder).entryList({"defaults.json.damaged-*"}))
        kept.append(QString::fromUtf8(contentsOf(folder + "/" + name)));
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"first {", "second {"}));

    UserDefaults defaults(path);
    defaults.setObject("B", "uuid");
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "B");
}

// Sets the time a file was last written.
void setModified(const QString& path, qint64 secondsSince1970) {
    const timespec times[2] = {{secondsSince1970, 0}, {secondsSince1970, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Killed in the middle of writing new settings, by the signal of a write past the file size limit.
[[noreturn]] void saveUntilKilled(const QString& path) {
    prctl(PR_SET_DUMPABLE, 0);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    UserDefaults defaults(path);
    defaults.setObject(QString(1024 * 1024, 'x'), "model");
    defaults.flush();
    std::_Exit(0);
}

// A settings file of the test's own, saved with the identifier "A".
QString savedSettings(const QString& test) {
    const QString path = settingsPath(test);
    UserDefaults defaults(path);
    defaults.setObject("A", "uuid");
    EXPECT_TRUE(defaults.flush());
    return path;
}

// The new files of saves beside the settings file.
QStringList leftoversBeside(const QString& path) {
    return QDir(QFileInfo(path).absolutePath()).entryList({".defaults.json.*"}, QDir::Files | QDir::Hidden);
}

// Where the file system takes no locks, a save under way is told from a save cut off by its age alone.
TEST(UserDefaults,
     WhereTheSystemTakesNoLocksASaveCutOffLeavesNothingBehindAndLeftoversOfOldSavesGoAtTheNextStart) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutFileLocks);
    const QString path = savedSettings("defaults-cut-off");
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray before = contentsOf(path);
    EXPECT_EXIT(saveUntilKilled(path), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(filesBeside(path), QStringList{"defaults.json"}) << "nothing is left of the save";

    // Left by saves cut off where the file system makes no file without a name, or right after the new
    // file got one; and by another program.
    TestSupport::writeFiles(folder, {{".defaults.json.0123abcd", "{ old"},
                                     {".defaults.json.89abcdef", "{ under way"},
                                     {".other.json.0123abcd", "{ another program's"}});
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 2 * ProfileFile::leftoverAge.count();
    setModified(folder + "/.defaults.json.0123abcd", old);
    setModified(folder + "/.other.json.0123abcd", old);
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "A");
    EXPECT_EQ(filesBeside(path),
              (QStringList{".defaults.json.89abcdef", ".other.json.0123abcd", "defaults.json"}));
}

// A leftover kept for a while (a kill and a restart within it) may take the room that every save needs.
TEST(UserDefaults, LeftoversOfCutOffSavesGoAtTheNextStartWhateverTheirDateButNotTheFileOfASaveUnderWay) {
    // Only there has the new file of a save a name while it is written.
    RUN_AS_TEST_USER(TestUser::Kind::WithoutUnnamedFiles);
    const QString path = savedSettings("defaults-leftovers");
    const QString folder = QFileInfo(path).absolutePath();
    // A save under way, of another process as far as its lock goes.
    const FileDescriptor folderFile(
        open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ReplacingFile underWay(folderFile.fd(), "defaults.json");
    ASSERT_TRUE(underWay.open());
    const QStringList writing = leftoversBeside(path);
    ASSERT_EQ(writing.size(), 1) << "the save under way has a name";
    EXPECT_EXIT(saveUntilKilled(path), testing::KilledBySignal(SIGXFSZ), "");
    ASSERT_EQ(leftoversBeside(path).size(), 2) << "the save killed left its new file, written just now";
    // Left by a save cut off, dated where the clock has not come yet (set back since, or the file restored);
    // and by another program.
    TestSupport::writeFiles(
        folder, {{".defaults.json.89abcdef", "{ ahead"}, {".other.json.0123abcd", "{ another program's"}});
    setModified(folder + "/.defaults.json.89abcdef", QDateTime::currentSecsSinceEpoch() + 24 * 60 * 60);

    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "A");
    EXPECT_EQ(filesBeside(path), (QStringList{writing[0], ".other.json.0123abcd", "defaults.json"}));
    // The save under way goes on to its end.
    const QByteArray settings = R"({"uuid": "B"})";
    ASSERT_EQ(write(underWay.fd(), settings.constData(), size_t(settings.size())), settings.size());
    struct stat status;
    ASSERT_TRUE(underWay.replace(false, &status)) << qPrintable(qt_error_string(errno));
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "B");
}

TEST(UserDefaults, AValueStoredAgainIsNoChangeAndSchedulesNoSave) {
    const QString path = settingsPath("defaults-stored-again");
    const QVariantMap cache{{"A1", QVariantMap{{"model", "Server"}, {"platform", 7}}}};
    {
        UserDefaults defaults(path);
        defaults.setObject(cache, "servers-cache");
        defaults.setObject("A", "uuid");
        ASSERT_TRUE(defaults.flush());
    }
    // Read back, as a later start holds them: the numbers of the reader's own kind.
    UserDefaults defaults(path);
    const quint64 revision = defaults.revision();
    const std::optional<FileStamp> saved = ProfileFile::stampAt(path);
    ASSERT_TRUE(saved);
    defaults.setObject(cache, "servers-cache");
    defaults.setObject("A", "uuid");
    EXPECT_EQ(defaults.revision(), revision);
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(ProfileFile::stampAt(path), saved) << "nothing was written";

    defaults.setObject("B", "uuid");
    EXPECT_NE(defaults.revision(), revision);
    ASSERT_TRUE(defaults.flush());
    EXPECT_NE(ProfileFile::stampAt(path), saved);
    EXPECT_EQ(UserDefaults(path).stringForKey("uuid"), "B");
}

} // namespace
