#include "HeldBytes.h"
#include "HeldOpens.h"
#include "LoggedLines.h"
#include "TestSupport.h"
#include "TestUser.h"
#include "platform/CloudFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacingFile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <endian.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Swaps two paths of a folder for as long as it lives, as fast as it can: what is at either is one file,
// then the other, and never nothing.
class Swapper {
public:
    Swapper(const QString& first, const QString& second)
        : m_first(QFile::encodeName(first))
        , m_second(QFile::encodeName(second))
        , m_thread([this] {
            while (!m_stop)
                renameat2(AT_FDCWD, m_first.constData(), AT_FDCWD, m_second.constData(), RENAME_EXCHANGE);
        }) {}
    ~Swapper() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    const QByteArray m_first;
    const QByteArray m_second;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Calls the release when the patience is over before the work is: the calling thread hangs, and the
// release lets it go on.
class HangWatch {
public:
    explicit HangWatch(std::function<void()> release)
        : m_thread([this, release = std::move(release)] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::milliseconds(TestSupport::patienceMs),
                                [this] { return m_over; }))
                return;
            m_hung = true;
            release();
        }) {}
    ~HangWatch() { finish(); }

    bool hung() const { return m_hung; }
    // Whether the work hung.
    bool finish() {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_hung;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::atomic<bool> m_hung = false;
    std::thread m_thread;
};

struct SwappedReader {
    const char* name;
    // Where it says what it skipped.
    const char* logCategory;
    // Reads the record file "R1.json" of the folder: true when it read the plain file, false when it skipped
    // what was no plain file.
    std::function<bool(const QString& folder)> read;
};

// Judged by the path and then opened, a file swapped for a FIFO in between keeps the reader waiting for a
// writer that never comes: each reader must judge what it opened.
TEST(ProfileFile, ReadersNeverWaitOnAPathSwappedBetweenAFileAndAFifo) {
    const std::vector<SwappedReader> readers{
        {"settings", "orvix.settings",
         [](const QString& folder) {
             const UserDefaults defaults(folder + "/R1.json");
             EXPECT_EQ(defaults.canSave(), defaults.objectForKey("recordType").isValid());
             return defaults.canSave();
         }},
        {"record fetch", "orvix.cloud",
         [](const QString& folder) {
             const std::optional<CloudFolderEntry> entry = CloudFolder(folder).read("R1");
             EXPECT_TRUE(entry.has_value());
             return entry && !entry->record.isNull();
         }},
        {"folder scan", "orvix.cloud",
         [](const QString& folder) {
             CloudFolderIndex index;
             CloudFolder(folder).scan(index, [] { return false; });
             return index.entry("R1") && index.entry("R1")->summary.holdsRecord();
         }},
    };
    for (const SwappedReader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const QString folder =
            TestSupport::freshFolder(QString("swapped-%1").arg(reader.name).replace(' ', '-'));
        // Both a settings file and a record.
        TestSupport::writeFiles(folder,
                                {{"R1.json", R"({"recordType": "Server", "fields": {"uuid": "U1"}})"}});
        const QString fifo = folder + "/.swapped";
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const LoggedLines log(reader.logCategory);
        int files = 0;
        int fifos = 0;
        Swapper swapper(folder + "/R1.json", fifo);
        // A reader that waits on the FIFO goes on once a writer opened it.
        HangWatch watch([&] {
            swapper.stop();
            for (const QString& path : {folder + "/R1.json", fifo})
                ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        });
        // Until both were met often, however the machine shares its time between the threads.
        while ((files < 20 || fifos < 20) && !watch.hung())
            ++(reader.read(folder) ? files : fifos);
        const bool hung = watch.finish();
        swapper.stop();
        ASSERT_FALSE(hung) << "a read waited on the FIFO after " << files << " files and " << fifos
                           << " FIFOs";
    }
}

// Where the file system makes no file without a name, the new file has a name from the start: were it made
// open to all and given the old file's mode only then, whoever opened it in between would read the save.
TEST(ProfileFile, WhereNoFileIsMadeWithoutANameNoOneElseMayOpenTheNewFileAtAnyMoment) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutUnnamedFiles);
    const QString folder = TestSupport::freshFolder("profile-new-file-closed");
    {
        const FileDescriptor unnamed(open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600));
        ASSERT_FALSE(unnamed.isOpen());
        ASSERT_EQ(errno, EOPNOTSUPP) << "files without a name are refused here, as NFS refuses them";
    }
    // The usual mask, which leaves a file made with the default mode readable by all.
    umask(022);
    const QString path = folder + "/defaults.json";
    TestSupport::writeFiles(folder, {{"defaults.json", "{}"}});
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);

    HeldOpens opens(folder, false);
    if (!opens.failure().isEmpty())
        GTEST_SKIP() << opens.failure().toStdString();
    const QByteArray settings = R"({"uuid": "B"})";
    QString error;
    ASSERT_TRUE(ProfileFile::write(path, settings, false, &error)) << error.toStdString();
    const std::vector<HeldOpens::Opened> opened = opens.opened();
    ASSERT_EQ(opened.size(), 1u) << "the new file alone is opened";
    EXPECT_TRUE(ReplacingFile::temporaryName().match(opened[0].name).hasMatch())
        << opened[0].name.toStdString();
    EXPECT_EQ(opened[0].mode & 077, 0u) << "made with mode " << std::oct << opened[0].mode;

    EXPECT_EQ(ProfileFile::read(path, 1024).bytes, settings);
    struct stat status;
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the file keeps its mode";
}

// The cleaner of a start may come between the making of a save's new file and its lock, and remove it.
TEST(ProfileFile, WhereNoFileIsMadeWithoutANameASaveWhoseNewFileIsRemovedBeforeItIsLockedMakesAnother) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutUnnamedFiles);
    const QString folder = TestSupport::freshFolder("profile-new-file-removed");
    const QString path = folder + "/defaults.json";
    TestSupport::writeFiles(folder, {{"defaults.json", "{}"}});
    HeldOpens opens(folder, true);
    if (!opens.failure().isEmpty())
        GTEST_SKIP() << opens.failure().toStdString();
    const QByteArray settings = R"({"uuid": "B"})";
    std::optional<FileStamp> written;
    QString error;
    std::thread save([&] { written = ProfileFile::write(path, settings, false, &error); });
    // The save goes on whatever ends the test.
    const auto finish = qScopeGuard([&] {
        opens.letFirstGo();
        if (save.joinable())
            save.join();
    });
    ASSERT_TRUE(opens.waitForFirst()) << "the save made no file";
    const QString made = opens.opened()[0].name;
    ProfileFile::removeLeftoversOf(path);
    ASSERT_FALSE(QFile::exists(folder + "/" + made)) << "the cleaner took the new file for a leftover";

    opens.letFirstGo();
    save.join();
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(ProfileFile::read(path, 1024).bytes, settings);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});
}

// The owner of a settings file and the others who may or may not read it, made up for the test.
constexpr gid_t ownersGroup = 4310;
constexpr gid_t ownersOtherGroup = 4311;
constexpr gid_t groupTheOwnerLacks = 4312;
const TestUser::Credentials settingsOwner{4301, ownersGroup, {ownersGroup, ownersOtherGroup}};

struct Other {
    const char* name;
    TestUser::Credentials credentials;
};
const Other memberOfOwnersGroup{"a member of the owner's group", {4321, ownersGroup, {}}};
const Other memberOfOwnersOtherGroup{"a member of the owner's other group", {4322, ownersOtherGroup, {}}};
const Other memberOfGroupTheOwnerLacks{"a member of a group the owner lacks", {4323, groupTheOwnerLacks, {}}};
const Other namedByTheFolder{"the user the folder's default ACL names", {4324, 4324, {}}};
const Other namedByTheFile{"the user the old file's ACL names", {4325, 4325, {}}};
const Other* const others[] = {&memberOfOwnersGroup, &memberOfOwnersOtherGroup, &memberOfGroupTheOwnerLacks,
                               &namedByTheFolder, &namedByTheFile};

struct AclEntry {
    quint16 tag;
    quint16 permissions;
    quint32 id = quint32(ACL_UNDEFINED_ID);
};

// An ACL as the system keeps it in an extended attribute, its entries in the system's order.
QByteArray aclAttribute(const std::vector<AclEntry>& entries) {
    const posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
    QByteArray value(reinterpret_cast<const char*>(&header), sizeof header);
    for (const AclEntry& entry : entries) {
        const posix_acl_xattr_entry stored{htole16(entry.tag), htole16(entry.permissions), htole32(entry.id)};
        value.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    }
    return value;
}

// Whether the user may open the file to read, tried on a thread that is that user.
bool mayOpen(const Other& other, const QString& path) {
    bool opened = false;
    std::thread([&] {
        if (!TestUser::becomeOnThisThread(other.credentials)) {
            ADD_FAILURE() << "cannot become " << other.name << ": " << qPrintable(qt_error_string(errno));
            return;
        }
        opened = FileDescriptor(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
                     .isOpen();
    }).join();
    return opened;
}

// A path to the file that this process has open in the folder, other than the settings, whether it has a name
// yet or not.
QString newFileOpenIn(const QString& folder) {
    // As the system names it, which the link of a descriptor does.
    const std::filesystem::path settings =
        QFile::encodeName(QFileInfo(folder).canonicalFilePath() + "/defaults.json").constData();
    for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::filesystem::path file = std::filesystem::read_symlink(descriptor.path(), error);
        if (file.parent_path() == settings.parent_path() && file != settings)
            return QString::fromStdString(descriptor.path().string());
    }
    return {};
}

struct NewFileCase {
    const char* name;
    gid_t group;
    mode_t mode;
    // The old file's access ACL, and the folder's default one: none where empty.
    QByteArray acl;
    QByteArray folderAcl;
    // Who reads the settings once they are saved, of the others.
    std::vector<const Other*> readers;
};

// Whoever could not open the old file may not open the new one before its first byte, nor once it is in its
// place; the file made is closed to all but its owner.
void expectNoOneMayOpenTheNewFileWhoMayNotOpenTheOldOne() {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may make up users and hold what a save opens and writes";
    const std::vector<NewFileCase> cases{
        {"a group the owner has besides its own",
         ownersOtherGroup,
         0640,
         {},
         {},
         {&memberOfOwnersOtherGroup}},
        // The owner may not give the new file that group: no one of a group may read it.
        {"a group the owner lacks", groupTheOwnerLacks, 0640, {}, {}, {}},
        {"a folder whose default ACL lets another user read",
         ownersGroup,
         0640,
         {},
         aclAttribute({{ACL_USER_OBJ, 7},
                       {ACL_USER, ACL_READ, namedByTheFolder.credentials.user},
                       {ACL_GROUP_OBJ, 5},
                       {ACL_MASK, 5},
                       {ACL_OTHER, 5}}),
         {&memberOfOwnersGroup}},
        {"an ACL that lets another user read",
         ownersGroup,
         0600,
         aclAttribute({{ACL_USER_OBJ, 6},
                       {ACL_USER, ACL_READ, namedByTheFile.credentials.user},
                       {ACL_GROUP_OBJ, 0},
                       {ACL_MASK, ACL_READ},
                       {ACL_OTHER, 0}}),
         {},
         {&namedByTheFile}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const NewFileCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString folder = TestSupport::freshFolder(QStringLiteral("profile-new-file-access-%1").arg(i));
        const QString path = folder + "/defaults.json";
        TestSupport::writeFiles(folder, {{"defaults.json", R"({"uuid": "A"})"}});
        const QByteArray folderName = QFile::encodeName(folder);
        const QByteArray pathName = QFile::encodeName(path);
        ASSERT_EQ(chown(folderName.constData(), settingsOwner.user, settingsOwner.group), 0);
        ASSERT_EQ(chown(pathName.constData(), settingsOwner.user, c.group), 0);
        ASSERT_EQ(chmod(pathName.constData(), c.mode), 0);
        if ((!c.acl.isEmpty() && setxattr(pathName.constData(), "system.posix_acl_access", c.acl.constData(),
                                          size_t(c.acl.size()), 0) != 0) ||
            (!c.folderAcl.isEmpty() &&
             setxattr(folderName.constData(), "system.posix_acl_default", c.folderAcl.constData(),
                      size_t(c.folderAcl.size()), 0) != 0)) {
            ASSERT_EQ(errno, EOPNOTSUPP) << qPrintable(qt_error_string(errno));
            GTEST_SKIP() << "the file system of the tests' folders takes no ACL";
        }
        std::vector<const Other*> oldReaders;
        for (const Other* other : others)
            if (mayOpen(*other, path))
                oldReaders.push_back(other);

        HeldOpens opens(folder, false);
        if (!opens.failure().isEmpty())
            GTEST_SKIP() << opens.failure().toStdString();
        const QByteArray settings = R"({"uuid": "B"})";
        HeldBytes held(settings);
        if (!held.failure().isEmpty())
            GTEST_SKIP() << held.failure().toStdString();
        std::optional<FileStamp> written;
        QString error;
        std::thread save([&] {
            if (TestUser::becomeOnThisThread(settingsOwner))
                written = ProfileFile::write(path, held.bytes(), false, &error);
            else
                error = "cannot become the owner: " + qt_error_string(errno);
        });
        // The save goes on whatever ends the test.
        const auto finish = qScopeGuard([&] {
            held.letGo();
            if (save.joinable())
                save.join();
        });
        ASSERT_TRUE(held.waitForReader()) << "the save wrote nothing: " << error.toStdString();
        const QString newFile = newFileOpenIn(folder);
        ASSERT_FALSE(newFile.isEmpty());
        for (const Other* other : others)
            if (mayOpen(*other, newFile))
                EXPECT_TRUE(std::count(oldReaders.begin(), oldReaders.end(), other))
                    << other->name << " may open the new file before its first byte";

        held.letGo();
        save.join();
        ASSERT_TRUE(written) << error.toStdString();
        const std::vector<HeldOpens::Opened> opened = opens.opened();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened[0].mode & 077, 0u) << "made with mode " << std::oct << opened[0].mode;
        EXPECT_EQ(ProfileFile::read(path, 1024).bytes, settings);
        for (const Other* other : others)
            EXPECT_EQ(mayOpen(*other, path), std::count(c.readers.begin(), c.readers.end(), other) == 1)
                << other->name;
    }
}

TEST(ProfileFile, NoOneWhoMayNotOpenTheOldFileMayOpenTheNewOneWhateverItsGroupAndAcl) {
    expectNoOneMayOpenTheNewFileWhoMayNotOpenTheOldOne();
}

TEST(ProfileFile, WhereNoFileIsMadeWithoutANameNoOneWhoMayNotOpenTheOldFileMayOpenTheNewOneEither) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutUnnamedFiles);
    expectNoOneMayOpenTheNewFileWhoMayNotOpenTheOldOne();
}

} // namespace
