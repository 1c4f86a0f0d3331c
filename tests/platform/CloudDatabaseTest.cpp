/*
 * Exercises a record database that keeps one JSON file per record in a shared folder, often with
 * two databases over the same folder acting as two programs. Answers come through completions run
 * by the event loop, so the helpers start a call, turn the loop until a result is captured and
 * hand it back. Tests change the folder through the second database, or at file level for damaged,
 * oversized, odd or in-place written files, and then look at queries, fetches, log lines and
 * pushes. Pushes need a saved subscription, so that step comes before the changes a test wants to
 * hear of.
 */
#include "platform/CloudDatabase.h"

#include "HeldFile.h"
#include "LoggedLines.h"
#include "TestSupport.h"
#include "TestUser.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// Fields of four types, text, integer, fractional number and boolean, so that a round trip through
// JSON can be checked for each. Two calls with the same uuid still give two separate records, each
// with a record name of its own.
CloudRecord serverRecord(const QString& uuid, const QString& name) {
    CloudRecord record("Server");
    record.setObject(uuid, "uuid");
    record.setObject(name, "name");
    record.setObject(5109, "port");
    record.setObject(1700000000.25, "lastupdate");
    record.setObject(true, "ssl_bypass");
    return record;
}

// Turns the asynchronous save into a blocking one. The error is dropped, so use this where the
// save is expected to work; if no answer comes in time the test is marked failed and an empty
// record is returned.
CloudRecord saved(CloudDatabase& database, const CloudRecord& record) {
    std::optional<CloudRecord> result;
    database.saveRecord(record,
                        [&](const CloudRecord& savedRecord, const CloudError&) { result = savedRecord; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(CloudRecord());
}

QList<CloudRecord> queried(CloudDatabase& database, const CloudQuery& query) {
    // An empty list is a valid answer, so the optional tells it apart from no answer yet.
    std::optional<QList<CloudRecord>> result;
    database.performQuery(query,
                          [&](const QList<CloudRecord>& records, const CloudError&) { result = records; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(QList<CloudRecord>());
}

// Hands back the error along with the record, since many tests fetch in order to see which error
// code a bad file or name gives.
std::pair<CloudRecord, CloudError> fetched(CloudDatabase& database, const QString& recordName) {
    std::optional<std::pair<CloudRecord, CloudError>> result;
    database.fetchRecord(recordName, [&](const CloudRecord& record, const CloudError& error) {
        result.emplace(record, error);
    });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(std::pair<CloudRecord, CloudError>());
}

// Records that tell what they are about by "uuid", how new they are by "lastupdate" and their deletion by
// "deleted", as the program's records do.
CloudRecordSummary byUuid(const CloudRecord& record) {
    // A missing "deleted" field converts to 0, so a record counts as deleted only if it holds 1
    // there.
    return {{},
            record.objectForKey("uuid").toString(),
            record.objectForKey("lastupdate").toDouble(),
            record.objectForKey("deleted").toInt() == 1};
}

// Replaces the default lastupdate, and sets "deleted" only when asked, so that a live record has
// no such field at all.
CloudRecord serverRecord(const QString& uuid, const QString& name, double lastupdate, bool deleted) {
    CloudRecord record = serverRecord(uuid, name);
    record.setObject(lastupdate, "lastupdate");
    if (deleted)
        record.setObject(1, "deleted");
    return record;
}

// Sorted, so that expectations do not depend on the order in which a query lists the records.
QStringList namesOf(const QList<CloudRecord>& records) {
    QStringList names;
    for (const CloudRecord& record : records)
        names.append(record.objectForKey("name").toString());
    names.sort();
    return names;
}

TEST(CloudDatabase, RecordsSavedByOneDatabaseAreQueriedAndFetchedByAnotherOverTheFolder) {
    const QString folder = TestSupport::freshFolder("cloud-roundtrip");
    CloudDatabase writer(folder);
    // Only the reader is given byUuid, so it is the one that can tell which records are about the
    // same thing; the writer just saves.
    CloudDatabase reader(folder, 20ms, &byUuid);

    const CloudRecord first = saved(writer, serverRecord("U1", "alpha"));
    // The older state is written after the newer one: 1600000000 against 1700000000.25. That makes
    // lastupdate decide which is current, not the order of writing.
    saved(writer, serverRecord("U1", "alpha before", 1600000000, false));
    saved(writer, serverRecord("U2", "beta"));
    // A thing deleted since another computer wrote it.
    saved(writer, serverRecord("U3", "gamma", 1600000000, false));
    // The newest record of U3 is a deletion. It has to hide the older "gamma" as well, or the
    // deleted thing would come back.
    saved(writer, serverRecord("U3", "gamma deleted", 1800000000, true));
    // Another type, about the same identity: another thing.
    CloudRecord other("Note");
    other.setObject("U1", "uuid");
    other.setObject("note", "name");
    saved(writer, other);

    EXPECT_EQ(namesOf(queried(reader, CloudQuery::current("Server"))), QStringList({"alpha", "beta"}));
    // An identity named in the query is reported even when its newest record is a deletion; U9,
    // which no record has, adds nothing.
    EXPECT_EQ(namesOf(queried(reader, CloudQuery::current("Server", {"U3", "U9"}))),
              QStringList({"alpha", "beta", "gamma deleted"}));
    EXPECT_EQ(namesOf(queried(reader, CloudQuery::current("Note"))), QStringList{"note"});
    // A query about an identity returns its older records too, but only of the asked type: the
    // note with uuid U1 stays out.
    EXPECT_EQ(namesOf(queried(reader, CloudQuery::about("Server", {"U1", "U9"}))),
              QStringList({"alpha", "alpha before"}));
    EXPECT_TRUE(queried(reader, CloudQuery::about("Server", {"U9"})).isEmpty());

    const auto [record, error] = fetched(reader, first.recordName());
    EXPECT_FALSE(error);
    EXPECT_EQ(record.recordType(), "Server");
    EXPECT_EQ(record.objectForKey("name").toString(), "alpha");
    EXPECT_EQ(record.objectForKey("port").toInt(), 5109);
    EXPECT_DOUBLE_EQ(record.objectForKey("lastupdate").toDouble(), 1700000000.25);
    // The stored type is checked, as a conversion to bool would also accept a number.
    EXPECT_EQ(record.objectForKey("ssl_bypass").typeId(), QMetaType::Bool);

    // A well-formed name without a file gives UnknownItem, unlike a malformed name or an
    // unreadable file, which have codes of their own.
    EXPECT_EQ(fetched(reader, "0A0B0C0D-0000-0000-0000-000000000000").second.code, CloudError::UnknownItem);
}

TEST(CloudDatabase, CompletionsArriveFromTheEventLoopNeverInsideTheCall) {
    CloudDatabase database(TestSupport::freshFolder("cloud-later"));
    int calls = 0;
    database.accountStatus([&](CloudAccountStatus, const CloudError&) { ++calls; });
    database.saveRecord(serverRecord("U1", "alpha"), [&](const CloudRecord&, const CloudError&) { ++calls; });
    database.performQuery(CloudQuery::current("Server"),
                          [&](const QList<CloudRecord>&, const CloudError&) { ++calls; });
    // The loop has not run since the three calls, so any count above 0 would mean a completion was
    // called from within its own call.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(waitUntil([&] { return calls == 3; }));
}

TEST(CloudDatabase, AccountIsAvailableOnlyWhereTheFolderCanBeWritten) {
    const QString base = TestSupport::freshFolder("cloud-account");
    TestSupport::writeFiles(base, {{"plain-file", "x"}});
    // A missing folder is made on demand and counts as available. The second path runs through a
    // plain file, where no folder can be made even by root, so the case does not depend on the
    // user running the test.
    const std::vector<std::pair<QString, CloudAccountStatus>> cases = {
        {base + "/made/on/demand", CloudAccountStatus::Available},
        {base + "/plain-file/cloud", CloudAccountStatus::NoAccount},
    };
    for (const auto& [folder, expected] : cases) {
        CloudDatabase database(folder);
        std::optional<CloudAccountStatus> status;
        database.accountStatus([&](CloudAccountStatus answer, const CloudError&) { status = answer; });
        ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
        EXPECT_EQ(*status, expected) << folder.toStdString();
    }
}

TEST(CloudDatabase, UnreadableRecordFilesAreSkippedAndKept) {
    const QString folder = TestSupport::freshFolder("cloud-damaged");
    CloudDatabase database(folder);
    saved(database, serverRecord("U1", "alpha"));
    // A cut-off object, valid JSON that is no object, nothing but blanks, a good record under a
    // hidden name and a file with another extension. The hidden one would be readable, so its
    // absence from the query is due to its name alone.
    TestSupport::writeFiles(folder, {{"BROKEN.json", "{\"recordType\": \"Server\", \"fie"},
                                     {"ARRAY.json", "[1, 2, 3]"},
                                     {"HUGE.json", QByteArray(100 * 1024, ' ')},
                                     {".hidden.json", serverRecord("U2", "hidden").toJson()},
                                     {"notes.txt", "not a record"}});

    const QList<CloudRecord> records = queried(database, CloudQuery::current("Server"));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].objectForKey("uuid").toString(), "U1");
    for (const QString name : {"BROKEN", "ARRAY", "HUGE"}) {
        EXPECT_TRUE(QFile::exists(folder + "/" + name + ".json")) << name.toStdString();
        // A query passes over such a file, while a fetch by name reports StorageFailure rather
        // than UnknownItem, because the file is there.
        EXPECT_EQ(fetched(database, name).second.code, CloudError::StorageFailure) << name.toStdString();
    }
}

TEST(CloudDatabase, RecordNamesThatAreNoPlainFileNameAreRefused) {
    const QString base = TestSupport::freshFolder("cloud-names");
    // A readable record right beside the database folder: if a name were joined to the path
    // unchecked, "../outside" would find it.
    TestSupport::writeFiles(base, {{"outside.json", serverRecord("U1", "outside").toJson()}});
    CloudDatabase database(base + "/db");
    for (const QString name : {"../outside", "", ".hidden", "a/b", "a b"}) {
        EXPECT_EQ(fetched(database, name).second.code, CloudError::InvalidArguments) << name.toStdString();
        std::optional<CloudError> error;
        database.saveRecord(CloudRecord("Server", name),
                            [&](const CloudRecord&, const CloudError& answer) { error = answer; });
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(error->code, CloudError::InvalidArguments);
    }
    EXPECT_TRUE(QDir(base + "/db").isEmpty());
}

// The bytes of a record file, for writing into the folder without going through a database.
QByteArray recordFile(const QString& uuid, const QString& name) {
    return serverRecord(uuid, name).toJson();
}

// Keeps the order of the query, unlike namesOf; the test of the record cap relies on that for its
// first and last record.
QStringList uuidsOf(const QList<CloudRecord>& records) {
    QStringList uuids;
    for (const CloudRecord& record : records)
        uuids.append(record.objectForKey("uuid").toString());
    return uuids;
}

TEST(CloudDatabase, RecordFilesLargerThanTheLimitAreSkippedUnread) {
    const QString folder = TestSupport::freshFolder("cloud-oversized");
    QByteArray padded = recordFile("U1", "padded");
    // Padded to one byte past the limit. Trailing blanks leave the JSON valid, so size is the only
    // ground for skipping this file.
    padded.append(QByteArray(CloudFolder::maximumRecordFileSize + 1 - padded.size(), ' '));
    TestSupport::writeFiles(folder, {{"PADDED.json", padded}, {"GROWING.json", recordFile("U3", "growing")}});
    // Never read: reading it would take gigabytes.
    QFile sparse(folder + "/SPARSE.json");
    // The size is 2 GiB, 2147483648 bytes, one more than an int can hold, hence the shift in
    // qint64. Resizing an empty file this way writes no data.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(2) << 30));
    sparse.close();
    CloudDatabase database(folder);

    EXPECT_EQ(uuidsOf(queried(database, CloudQuery::current("Server"))), QStringList{"U3"});
    for (const QString name : {"PADDED", "SPARSE"})
        EXPECT_EQ(fetched(database, name).second.code, CloudError::StorageFailure) << name.toStdString();

    // A record file that grows past the limit after it was read is skipped from then on.
    QFile growing(folder + "/GROWING.json");
    ASSERT_TRUE(growing.open(QIODevice::Append));
    // As many blanks as the limit, on top of a file that is not empty, take it past the limit
    // while its JSON stays valid.
    growing.write(QByteArray(CloudFolder::maximumRecordFileSize, ' '));
    growing.close();
    EXPECT_TRUE(queried(database, CloudQuery::current("Server")).isEmpty());
    EXPECT_EQ(fetched(database, "GROWING").second.code, CloudError::StorageFailure);
}

TEST(CloudDatabase, ARecordThatWasReadIsWrittenBackWhereIndentationWouldTakeItPastTheLimit) {
    const QString folder = TestSupport::freshFolder("cloud-compact");
    // Written compactly by another program: indented, its many short fields take far more.
    CloudRecord compact = serverRecord("U1", "alpha");
    // Stops as soon as fewer than 100 bytes are left. Each added field is much shorter than that,
    // so the compact text ends below the limit with room for a small edit.
    for (int i = 0; compact.toJson(QJsonDocument::Compact).size() < CloudFolder::maximumRecordFileSize - 100;
         ++i)
        compact.setObject(i, QStringLiteral("f%1").arg(i));
    // Makes sure the case is the intended one: toJson() without an argument indents, and that text
    // must not fit, or the save would prove nothing.
    ASSERT_GT(compact.toJson().size(), CloudFolder::maximumRecordFileSize);
    TestSupport::writeFiles(folder,
                            {{compact.recordName() + ".json", compact.toJson(QJsonDocument::Compact)}});
    CloudDatabase database(folder);

    CloudRecord record = fetched(database, compact.recordName()).first;
    ASSERT_EQ(record, compact);
    // "renamed" is two bytes longer than "alpha", so the compact form still fits after the edit.
    record.setObject("renamed", "name");
    const CloudRecord written = saved(database, record);
    EXPECT_EQ(written, record);
    // Read once more from the folder, as the record handed to the completion alone would not show
    // what was written.
    EXPECT_EQ(fetched(database, compact.recordName()).first, record);
}

TEST(CloudDatabase, RecordFilesThatAreNoPlainFilesAreSkippedWithoutWaitingAndSaidOnce) {
    const QString folder = TestSupport::freshFolder("cloud-fifo");
    CloudDatabase database(folder);
    saved(database, serverRecord("U1", "alpha"));
    // Opened the plain way, a FIFO keeps the reader waiting for a writer that never comes.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/FIFO.json").constData(), 0600), 0);
    // The link target is relative and so resolves inside the folder, to the FIFO; a check has to
    // look at what a link leads to.
    ASSERT_EQ(symlink("FIFO.json", QFile::encodeName(folder + "/LINKED.json").constData()), 0);
    QDir().mkpath(folder + "/FOLDER.json");
    const LoggedLines log("orvix.cloud");

    // The second scan meets the same odd files again and must add no further lines about them.
    for (int scan = 0; scan < 2; ++scan)
        EXPECT_EQ(uuidsOf(queried(database, CloudQuery::current("Server"))), QStringList{"U1"});
    // Counted before the fetches below, which ask for the same files by name.
    EXPECT_EQ(log.containing("FIFO.json").size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.containing("LINKED.json").size(), 1) << log.lines().join('\n').toStdString();
    for (const QString name : {"FIFO", "LINKED", "FOLDER"})
        EXPECT_EQ(fetched(database, name).second.code, CloudError::StorageFailure) << name.toStdString();
    EXPECT_TRUE(log.containing("FIFO.json").last().contains("not a plain file"));
}

TEST(CloudDatabase, AScanReadsOnlyTheFilesThatChanged) {
    const QString folder = TestSupport::freshFolder("cloud-unchanged");
    // "alpha" here and "omega" later have the same length, so the rewritten file keeps its size.
    TestSupport::writeFiles(folder, {{"SAME.json", recordFile("U1", "alpha")}});
    CloudDatabase database(folder);
    ASSERT_EQ(queried(database, CloudQuery::current("Server")).value(0).objectForKey("name"), "alpha");

    // Other bytes of the same size, written in place with the modification time put back: the file system
    // tells no change, so the record is not read again.
    const QByteArray path = QFile::encodeName(folder + "/SAME.json");
    struct stat before {};
    ASSERT_EQ(stat(path.constData(), &before), 0);
    TestSupport::writeFiles(folder, {{"SAME.json", recordFile("U1", "omega")}});
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_EQ(queried(database, CloudQuery::current("Server")).value(0).objectForKey("name"), "alpha");

    // Dated far ahead, as a hostile file may be: beyond 2262 a time in nanoseconds no longer fits 64 bits.
    const timespec later[2] = {before.st_atim, {10413792000, before.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), later, 0), 0);
    // The new modification time makes the scan read the file again, and the bytes written earlier
    // show up only now.
    EXPECT_EQ(queried(database, CloudQuery::current("Server")).value(0).objectForKey("name"), "omega");
}

TEST(CloudDatabase, RecordsBeyondTheCapAreIgnoredAndDamagedFilesDoNotCount) {
    const QString folder = TestSupport::freshFolder("cloud-capped");
    std::vector<std::pair<QString, QByteArray>> files;
    const int count = CloudFolder::maximumRecordCount + 5;
    for (int i = 0; i < count; ++i) {
        // Padded to five digits, so that the order of the names is the order of the numbers, and
        // the records within the cap can be named in advance.
        const QString name = QStringLiteral("R%1").arg(i, 5, 10, QChar('0'));
        files.emplace_back(name + ".json", recordFile(name, name));
        // Every hundredth record gets a damaged companion whose name sorts near it. If these
        // counted towards the cap, the query would return fewer records than the cap allows.
        if (i % 100 == 0)
            files.emplace_back(name + "-damaged.json", "{\"recordType\": \"Ser");
    }
    TestSupport::writeFiles(folder, files);
    CloudDatabase database(folder);

    const QStringList uuids = uuidsOf(queried(database, CloudQuery::current("Server")));
    ASSERT_EQ(uuids.size(), CloudFolder::maximumRecordCount);
    EXPECT_EQ(uuids.first(), "R00000");
    // The last one within the cap has number cap - 1, as counting starts at 0; the five after it
    // are left out.
    EXPECT_EQ(uuids.last(),
              QStringLiteral("R%1").arg(CloudFolder::maximumRecordCount - 1, 5, 10, QChar('0')));
}

TEST(CloudDatabase, RecordsBeyondTheCapAreSaidOnceAndAgainWhenTheirNumberChanges) {
    const QString folder = TestSupport::freshFolder("cloud-capped-said");
    // Writes the records numbered from up to, but not including, to; removeRecords takes its range
    // the same way.
    const auto writeRecords = [&](int from, int to) {
        std::vector<std::pair<QString, QByteArray>> files;
        for (int i = from; i < to; ++i) {
            const QString name = QStringLiteral("R%1").arg(i, 5, 10, QChar('0'));
            files.emplace_back(name + ".json", recordFile(name, name));
        }
        TestSupport::writeFiles(folder, files);
    };
    const auto removeRecords = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/R%1.json").arg(i, 5, 10, QChar('0'))));
    };
    const int cap = CloudFolder::maximumRecordCount;
    writeRecords(0, cap + 2);
    CloudDatabase database(folder);
    const LoggedLines log("orvix.cloud");
    // Makes a scan, then returns every matching line since the log began. The sizes compared below
    // are therefore running totals, not lines per scan.
    const auto saidBeyond = [&] {
        queried(database, CloudQuery::current("Server"));
        return log.containing("beyond its first");
    };

    // Two records are beyond the cap in both scans, so the second one adds no line.
    EXPECT_EQ(saidBeyond().size(), 1);
    EXPECT_EQ(saidBeyond().size(), 1);
    writeRecords(cap + 2, cap + 3);
    ASSERT_EQ(saidBeyond().size(), 2);
    // With one more record the number beyond goes from 2 to 3, which is said anew.
    EXPECT_TRUE(log.containing("beyond its first").last().startsWith("3 "))
        << log.lines().last().toStdString();
    EXPECT_EQ(saidBeyond().size(), 2);
    // None beyond, then as many as before.
    removeRecords(cap, cap + 3);
    // Nothing is beyond the cap now, which is not worth a line but has to be remembered.
    EXPECT_EQ(saidBeyond().size(), 2);
    writeRecords(cap, cap + 3);
    // Three again, the number last said; it is said once more because a scan with none came in
    // between.
    EXPECT_EQ(saidBeyond().size(), 3);
}

// Collects pushes in the order they arrive. The connection captures this and has no context
// object, so it is not cut when the recorder goes: keep the recorder in place, and let the event
// loop not run between its end and that of the database.
struct PushRecorder {
    explicit PushRecorder(CloudDatabase& database) {
        QObject::connect(&database, &CloudDatabase::notificationReceived,
                         [this](const CloudNotification& notification) { pushes.append(notification); });
    }
    QList<CloudNotification> pushes;
};

// Returns once the subscription is saved, so that what a test changes afterwards counts as a
// change. A failed wait leaves only this helper, and the caller goes on.
void subscribe(CloudDatabase& database, const QString& recordType) {
    bool done = false;
    database.saveSubscription({"servers", CloudQuery::current(recordType), 7},
                              [&](const CloudError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

TEST(CloudDatabase, LeftoversOfCutOffSavesAreRemovedAtTheFirstScanOfASubscription) {
    const QString folder = TestSupport::freshFolder("cloud-leftovers");
    const QString name = serverRecord("U1", "alpha").recordName();
    // The name of an unfinished save: a dot, the record's file name, another dot and eight
    // lowercase hexadecimal digits.
    const QString cutOff = "." + name + ".json.0123abcd";
    const QString underWay = "." + name + ".json.89abcdef";
    // Near misses that must stay: not a record file, digits in upper case, and a record name with
    // a blank in it.
    const QStringList others{".notes.txt.0123abcd", "." + name + ".json.0123ABCD", ".bad name.json.0123abcd"};
    TestSupport::writeFiles(folder,
                            {{name + ".json", recordFile("U1", "alpha")}, {cutOff, "{"}, {underWay, "{"}});
    for (const QString& other : others)
        TestSupport::writeFiles(folder, {{other, "x"}});
    // A save under way, of another process, holds its new file locked.
    QFile saving(folder + "/" + underWay);
    // A flock lock belongs to the open file, not to the process, so the database meets it as a
    // foreign lock although it runs in this same process.
    ASSERT_TRUE(saving.open(QIODevice::ReadOnly) && flock(saving.handle(), LOCK_EX) == 0);
    CloudDatabase database(folder, 20ms);

    subscribe(database, "Server");
    EXPECT_FALSE(QFile::exists(folder + "/" + cutOff));
    EXPECT_TRUE(QFile::exists(folder + "/" + underWay));
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(folder + "/" + other)) << other.toStdString();

    // Once: what a save under way since has left is not looked for at every scan.
    TestSupport::writeFiles(folder, {{cutOff, "{"}});
    queried(database, CloudQuery::current("Server"));
    EXPECT_TRUE(QFile::exists(folder + "/" + cutOff));
}

TEST(CloudDatabase, ChangesMadeByOthersArePushedToTheSubscriber) {
    const QString folder = TestSupport::freshFolder("cloud-push");
    CloudDatabase other(folder);
    CloudDatabase subscriber(folder, 20ms);
    // Saved before the subscription, so it brings no push of its own: the count below starts at 1
    // with U1.
    const CloudRecord existing = saved(other, serverRecord("U0", "before"));
    subscribe(subscriber, "Server");
    PushRecorder recorder(subscriber);

    CloudRecord record = saved(other, serverRecord("U1", "alpha"));
    ASSERT_TRUE(waitUntil([&] { return recorder.pushes.size() == 1; }));
    EXPECT_EQ(recorder.pushes[0].notificationType, CloudNotification::Query);
    EXPECT_EQ(recorder.pushes[0].queryNotificationReason, CloudNotification::RecordCreated);
    EXPECT_EQ(recorder.pushes[0].recordName, record.recordName());
    EXPECT_EQ(recorder.pushes[0].subscriptionID, "servers");

    record.setObject("renamed", "name");
    saved(other, record);
    ASSERT_TRUE(waitUntil([&] { return recorder.pushes.size() == 2; }));
    EXPECT_EQ(recorder.pushes[1].queryNotificationReason, CloudNotification::RecordUpdated);

    // A file-sync tool may also write in place rather than by renaming.
    record.setObject("in place", "name");
    TestSupport::writeFiles(folder, {{record.recordName() + ".json", record.toJson()}});
    ASSERT_TRUE(waitUntil([&] { return recorder.pushes.size() == 3; }));
    EXPECT_EQ(recorder.pushes[2].queryNotificationReason, CloudNotification::RecordUpdated);

    // The record was there before the subscription, yet its deletion is pushed, so existing
    // records have to be known from the start.
    QFile::remove(folder + "/" + existing.recordName() + ".json");
    ASSERT_TRUE(waitUntil([&] { return recorder.pushes.size() == 4; }));
    EXPECT_EQ(recorder.pushes[3].queryNotificationReason, CloudNotification::RecordDeleted);
    EXPECT_EQ(recorder.pushes[3].recordName, existing.recordName());

    // Its own saves, other record types and unreadable files push nothing.
    saved(subscriber, serverRecord("U2", "mine"));
    saved(other, CloudRecord("Note"));
    TestSupport::writeFiles(folder, {{"BROKEN.json", "{"}});
    // 200 ms are ten push delays of 20 ms, long enough for an unwanted push to show.
    TestSupport::spin(200);
    EXPECT_EQ(recorder.pushes.size(), 4);
}

TEST(CloudDatabase, AFolderThatKeepsChangingIsStillPushedWhileItChanges) {
    const QString folder = TestSupport::freshFolder("cloud-busy");
    CloudDatabase other(folder);
    // Records come every 100 ms against a delay of 200 ms. A delay that started over with each
    // change would not run out as long as the timer writes.
    constexpr auto quiet = 200ms;
    CloudDatabase subscriber(folder, quiet);
    subscribe(subscriber, "Server");
    PushRecorder recorder(subscriber);

    // A sync tool at work: a record every half push delay, never quiet for a whole one.
    int written = 0;
    QTimer writing;
    QObject::connect(&writing, &QTimer::timeout, [&] {
        // The completion may be null where nobody waits for the answer. The timer fires inside the
        // loop that waitUntil turns, so writing goes on while the test waits.
        other.saveRecord(serverRecord(QStringLiteral("U%1").arg(++written), "busy"), nullptr);
    });
    writing.start(quiet / 2);
    ASSERT_TRUE(waitUntil([&] { return !recorder.pushes.isEmpty(); })) << written << " records written";
    writing.stop();
    // With the writing stopped, the rest arrives: one push for each record, none lost or doubled.
    ASSERT_TRUE(waitUntil([&] { return recorder.pushes.size() == written; }));
}

// Looks for the creation of this record anywhere in the list, so other pushes and their order do
// not disturb the caller.
bool pushed(const PushRecorder& recorder, const CloudRecord& record) {
    return std::any_of(recorder.pushes.begin(), recorder.pushes.end(), [&](const CloudNotification& push) {
        return push.recordName == record.recordName() &&
               push.queryNotificationReason == CloudNotification::RecordCreated;
    });
}

struct ReturningFolderCase {
    const char* name;
    std::function<void(const QString& folder)> replace;
};

TEST(CloudDatabase, AFolderRemovedOrReplacedIsWatchedAgainOnceItIsBack) {
    const std::vector<ReturningFolderCase> cases{
        {"removed and made again",
         [](const QString& folder) {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(folder));
         }},
        {"renamed away and made again",
         [](const QString& folder) {
             ASSERT_TRUE(QDir().rename(folder, folder + "-away"));
             ASSERT_TRUE(QDir().mkpath(folder));
         }},
        // As a sync tool brings a folder of its own in.
        {"replaced by a rename",
         [](const QString& folder) {
             ASSERT_TRUE(QDir().mkpath(folder + "-new"));
             ASSERT_TRUE(QDir().rename(folder, folder + "-old"));
             ASSERT_TRUE(QDir().rename(folder + "-new", folder));
         }},
    };
    for (const ReturningFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The database folder lies one level below the fresh one, so the copies with "-away",
        // "-new" and "-old" in their names land inside the test's own folder.
        const QString folder =
            TestSupport::freshFolder(QString("cloud-returning-%1").arg(c.name).replace(' ', '-')) + "/cloud";
        CloudDatabase other(folder);
        CloudDatabase subscriber(folder, 20ms);
        subscribe(subscriber, "Server");
        PushRecorder recorder(subscriber);
        const CloudRecord before = saved(other, serverRecord("U0", "before"));
        // Shows that the watch works before the folder is replaced; a later failure is then due to
        // the replacement.
        ASSERT_TRUE(waitUntil([&] { return pushed(recorder, before); }));

        c.replace(folder);
        // Once in the folder that came back, and once more after it was seen.
        for (const QString uuid : {"U1", "U2"}) {
            const CloudRecord record = saved(other, serverRecord(uuid, "after"));
            ASSERT_TRUE(waitUntil([&] { return pushed(recorder, record); })) << uuid.toStdString();
        }
    }
}

// For the user namespace of the calling test alone, not for the whole system.
void limitWatches(const QByteArray& count) {
    QFile limit("/proc/sys/user/max_inotify_watches");
    ASSERT_TRUE(limit.open(QIODevice::WriteOnly) && limit.write(count) == count.size())
        << limit.errorString().toStdString();
}

// A database subscribed to a folder that another writes in, with what the first pushes and says.
struct SubscribedFolder {
    // The body runs after all members are built, so the recorder is already connected when the
    // subscription is made. folder is declared ahead of both databases because they are built from
    // it.
    explicit SubscribedFolder(const QString& name) : folder(TestSupport::freshFolder(name)) {
        subscribe(subscriber, "Server");
    }
    // Before the databases, so that it hears them until their workers have stopped.
    const LoggedLines log{"orvix.cloud"};
    const QString folder;
    CloudDatabase other{folder};
    CloudDatabase subscriber{folder, 20ms};
    PushRecorder recorder{subscriber};
};

TEST(CloudDatabase, AFolderThatCannotBeWatchedIsLookedAtOnATimerAndThatIsSaidOnce) {
    RUN_AS_TEST_USER(TestUser::Kind::RootOfItsOwnNamespace);
    // With a limit of 0 the first watch already fails.
    ASSERT_NO_FATAL_FAILURE(limitWatches("0"));

    SubscribedFolder cloud("cloud-unwatched");
    // Two records one after the other: the second shows that looking goes on after the first find,
    // and gives a repeated complaint the chance to appear.
    for (const QString uuid : {"U1", "U2"}) {
        const CloudRecord record = saved(cloud.other, serverRecord(uuid, "unwatched"));
        ASSERT_TRUE(waitUntil([&] { return pushed(cloud.recorder, record); })) << uuid.toStdString();
    }
    const QStringList said = cloud.log.lines();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("the system's limit of file watches is reached")) << said[0].toStdString();
}

TEST(CloudDatabase, RecordFilesWrittenInPlaceArePushedByTheFolderWatchAloneWhateverTheirNumber) {
    RUN_AS_TEST_USER(TestUser::Kind::RootOfItsOwnNamespace);
    // The folder's watch takes the one there is.
    ASSERT_NO_FATAL_FAILURE(limitWatches("1"));

    SubscribedFolder cloud("cloud-one-watch");
    QList<CloudRecord> records;
    for (const QString uuid : {"U1", "U2", "U3"}) {
        records.append(saved(cloud.other, serverRecord(uuid, "before")));
        ASSERT_TRUE(waitUntil([&] { return pushed(cloud.recorder, records.last()); })) << uuid.toStdString();
    }

    // Written in place, as some sync tools do: the folder's watch tells which file.
    for (CloudRecord& record : records) {
        // Remembered before the write, so the wait ends with a push that this write caused and
        // last() is that push.
        const qsizetype pushes = cloud.recorder.pushes.size();
        record.setObject("in place", "name");
        TestSupport::writeFiles(cloud.folder, {{record.recordName() + ".json", record.toJson()}});
        ASSERT_TRUE(waitUntil([&] { return cloud.recorder.pushes.size() > pushes; }));
        EXPECT_EQ(cloud.recorder.pushes.last().recordName, record.recordName());
        EXPECT_EQ(cloud.recorder.pushes.last().queryNotificationReason, CloudNotification::RecordUpdated);
    }
    EXPECT_TRUE(cloud.log.containing("cannot").isEmpty()) << cloud.log.lines().join('\n').toStdString();
}

TEST(CloudDatabase, ARecordFileThatCouldNotBeOpenedIsReadOnceItCanBe) {
    // Root reads a file whatever its permissions say, so the test needs an ordinary user.
    RUN_AS_TEST_USER(TestUser::Kind::Ordinary);
    SubscribedFolder cloud("cloud-unreadable-record");
    TestSupport::writeFiles(cloud.folder, {{"R1.json", serverRecord("U1", "locked").toJson()}});
    const QString path = cloud.folder + "/R1.json";
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    // Made while it could not be read: skipped, with a word.
    const CloudRecord other = saved(cloud.other, serverRecord("U2", "other"));
    // Once the other record has been pushed, a scan has gone through the folder with R1.json in
    // it.
    ASSERT_TRUE(waitUntil([&] { return pushed(cloud.recorder, other); }));
    EXPECT_TRUE(waitUntil([&] { return !cloud.log.containing("R1.json").isEmpty(); }));

    // Its content unchanged, only its permissions: the watch tells of the file, which is read again.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Either reason will do, creation or update; what counts is that the record is pushed at all.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(cloud.recorder.pushes.begin(), cloud.recorder.pushes.end(),
                           [](const CloudNotification& push) { return push.recordName == "R1"; });
    }));
}

TEST(CloudDatabase, ARecordFileItSavedItselfIsWatchedAsAnyOther) {
    SubscribedFolder cloud("cloud-own-save");
    CloudRecord record = saved(cloud.other, serverRecord("U1", "theirs"));
    ASSERT_TRUE(waitUntil([&] { return pushed(cloud.recorder, record); }));

    // Saved here: the file that was watched is replaced.
    record.setObject("mine", "name");
    saved(cloud.subscriber, record);
    // Once a change made after that save has come through, all that the save brought has been seen.
    const CloudRecord later = saved(cloud.other, serverRecord("U2", "later"));
    ASSERT_TRUE(waitUntil([&] { return pushed(cloud.recorder, later); }));

    // Written in place elsewhere, as some sync tools write: only a watch of the file itself tells.
    record.setObject("in place", "name");
    TestSupport::writeFiles(cloud.folder, {{record.recordName() + ".json", record.toJson()}});
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(cloud.recorder.pushes.begin(), cloud.recorder.pushes.end(),
                           [&](const CloudNotification& push) {
                               return push.recordName == record.recordName() &&
                                      push.queryNotificationReason == CloudNotification::RecordUpdated;
                           });
    }));
    // The database also reads the new content and does not hold on to the record it saved itself.
    EXPECT_EQ(fetched(cloud.subscriber, record.recordName()).first.objectForKey("name"), "in place");
}

TEST(CloudDatabase, TheWindowThreadGoesOnWhileTheFolderHangs) {
    const QString folder = TestSupport::freshFolder("cloud-hung");
    CloudDatabase database(folder, 20ms);
    subscribe(database, "Server");
    CloudRecord record = saved(database, serverRecord("U1", "alpha"));
    HeldFile held(folder + "/" + record.recordName() + ".json");
    // Where the system offers no way to hold a file, the test is skipped, as nothing would hang.
    if (!held.failure().isEmpty())
        GTEST_SKIP() << held.failure().toStdString();

    // The save waits in its rename over the held file, holding the folder; all else waits behind it.
    record.setObject("beta", "name");
    // Counts the save, the account status and the fetch; the query, asked last, has its own
    // variable.
    int completions = 0;
    database.saveRecord(record, [&](const CloudRecord&, const CloudError& error) {
        EXPECT_FALSE(error) << error.description.toStdString();
        ++completions;
    });
    database.accountStatus([&](CloudAccountStatus, const CloudError&) { ++completions; });
    database.fetchRecord(record.recordName(), [&](const CloudRecord&, const CloudError&) { ++completions; });
    std::optional<QList<CloudRecord>> found;
    database.performQuery(CloudQuery::current("Server"),
                          [&](const QList<CloudRecord>& records, const CloudError&) { found = records; });
    // A timer of 0 ms fires on the next turn of the loop. If it does so while the file is still
    // held, this thread was not waiting for the folder.
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(waitUntil([&] { return turned; }));
    EXPECT_FALSE(held.wasReleased()) << "the window thread waited for the folder";
    EXPECT_EQ(completions, 0) << "the save did not wait for the held file";

    held.release();
    // The query was asked last and requests are answered in order, so its answer means that the
    // other three have come.
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    EXPECT_EQ(completions, 3);
    ASSERT_EQ(found->size(), 1);
    // The query ran behind the save and sees its result, not the state from before the hold.
    EXPECT_EQ(found->first().objectForKey("name"), "beta");
}

TEST(CloudDatabase, ADatabaseGoingAwayCallsNoCompletionWritesItsSavesAndWaitsForNoHungFolder) {
    const QString folder = TestSupport::freshFolder("cloud-going");
    bool completed = false;
    // Takes any arguments, so one lambda fits completions of every signature used here.
    const auto complete = [&](const auto&...) { completed = true; };
    CloudRecord record = serverRecord("U1", "alpha");
    {
        // Destroyed at the end of the block without a turn of the loop since the three calls, so
        // their completions are still outstanding.
        CloudDatabase database(folder);
        subscribe(database, "Server");
        database.saveRecord(record, complete);
        database.performQuery(CloudQuery::current("Server"), complete);
        database.accountStatus(complete);
    }
    // Gives a completion that was still queued the chance to run, which would set the flag.
    TestSupport::spin(100);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(QFile::exists(folder + "/" + record.recordName() + ".json"));

    auto database = std::make_unique<CloudDatabase>(folder);
    HeldFile held(folder + "/" + record.recordName() + ".json");
    if (!held.failure().isEmpty())
        GTEST_SKIP() << held.failure().toStdString();
    // The record keeps its name when a field changes, so this save goes to the very file that is
    // held.
    record.setObject("beta", "name");
    database->saveRecord(record, complete);
    database->fetchRecord(record.recordName(), complete);
    // Goes away while the save is stuck at the held file. If the destructor waited for the save,
    // it would return only after the hold had ended, which the next check would notice.
    database.reset();
    EXPECT_FALSE(held.wasReleased()) << "the database waited for the folder as it went away";
    held.release();
    TestSupport::spin(100);
    EXPECT_FALSE(completed);
}

TEST(CloudDatabase, NothingIsPushedWithoutASubscription) {
    const QString folder = TestSupport::freshFolder("cloud-unsubscribed");
    CloudDatabase other(folder);
    CloudDatabase listener(folder, 20ms);
    PushRecorder recorder(listener);
    saved(other, serverRecord("U1", "alpha"));
    // Ten times the push delay of 20 ms, so a push made without a subscription would have arrived
    // by now.
    TestSupport::spin(200);
    EXPECT_TRUE(recorder.pushes.isEmpty());
}

} // namespace
