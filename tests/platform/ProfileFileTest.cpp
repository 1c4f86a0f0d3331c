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
#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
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

} // namespace
