/*
 * Runs one or two complete mirrors in one process over a shared folder of JSON record files and
 * checks that their server lists and the folder end up agreeing. A change enters through the
 * server list and the cloud manager, or as a record file written straight into the folder; it
 * reaches the other list through queries and pushes, which arrive while the event loop turns.
 * Tests therefore wait with a condition for something that must happen, and let the loop spin for
 * a fixed time before checking that something did not. The folder is read back directly from its
 * files, independently of the mirror. Derived databases count calls and completions or hold back
 * fetched answers, so that a test can act at a known point of the exchange.
 */
#include "HeldFile.h"
#include "HeldOpens.h"
#include "LoggedLines.h"
#include "TestSupport.h"
#include "connection/OrvixCloudManager.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "connection/ServerRecord.h"
#include "connection/SettingsValue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The address follows from the name, so "Server S0" gives "server s0.example"; a test that renames
// a server also changes its address unless it builds the record by hand. Port and time are texts
// here, the time with three decimals as in "1700000000.000". Later times passed by the tests make
// one version newer than another.
QVariantMap serverSettings(const QString& uuid, const QString& name, double lastupdate = 1700000000) {
    return {{"uuid", uuid},   {"name", name},        {"address", name.toLower() + ".example"},
            {"port", "5109"}, {"ssl_bypass", false}, {"lastupdate", QString::number(lastupdate, 'f', 3)}};
}

// One computer: its settings, its server list and its mirror, over the cloud folder that all share.
struct Computer {
    // A test may pass its own database to count or hold calls; it must outlive the computer,
    // because only a reference is kept. The parameter hides the member of the same name, so the
    // mirror is given this->database, which is the reference already resolved to the passed or the
    // own database.
    Computer(const QString& name, const QString& cloudFolder, CloudDatabase* database = nullptr)
        : defaults(TestSupport::freshFolder(name) + "/defaults.json")
        , servers(defaults)
        , ownDatabase(cloudFolder, 20ms, &ServerRecord::summary)
        , database(database ? *database : ownDatabase)
        , cloud(servers, defaults, this->database, notifications) {
        // The mirror starts switched on in the settings of a fresh folder. Tests of the
        // switched-off state set this to false after construction.
        defaults.setObject(true, "iCloud Sync");
        // What the application does with every push.
        QObject::connect(&this->database, &CloudDatabase::notificationReceived,
                         [this](const CloudNotification& push) { cloud.processNotification(push, nullptr); });
    }

    // What the server editor does.
    void add(const QVariantMap& settings) {
        // The list changes first and the cloud is told second. Tests that call the server list
        // alone create a difference which the mirror must find by itself at the next sync.
        servers.addServerWithSettings(settings);
        cloud.addServerWithSettings(settings);
    }
    void edit(const QVariantMap& settings) {
        servers.updateServerWithSettings(settings);
        cloud.updateServerWithSettings(settings);
    }
    void remove(const QString& uuid) {
        servers.removeServerWithUUID(uuid);
        cloud.delteServerWithUUID(uuid);
    }

    // The names come in the order of the connections, which the tests expect to be by name and not
    // by arrival: a list holding Beta that then gains Alpha reads Alpha, Beta.
    QStringList names() const {
        QStringList names;
        for (const ServerCore* server : servers.connections())
            names.append(server->name());
        return names;
    }
    // Compares the order as well as the content. It returns false instead of failing when the wait
    // ends without a match, so the caller decides between ASSERT and EXPECT.
    bool lists(const QStringList& expected) const {
        return waitUntil([&] { return names() == expected; });
    }

    // The order of the members matters: the server list takes the settings, and the mirror takes
    // the list, the settings, the database and the notifications. Declared last, the mirror is
    // destroyed first, while what it refers to still exists.
    UserDefaults defaults;
    NotificationCenter notifications;
    ServerManagerCore servers;
    CloudDatabase ownDatabase;
    CloudDatabase& database;
    OrvixCloudManager cloud;
};

// Every record of the folder, as its files hold them now.
QList<CloudRecord> recordsIn(const QString& folder) {
    // A file that cannot be opened or parsed is skipped without a failure, so a count of records
    // leaves damaged files out. The record's name is taken from the file name without ".json".
    QList<CloudRecord> records;
    for (const QFileInfo& file : QDir(folder).entryInfoList({"*.json"}, QDir::Files)) {
        QFile opened(file.filePath());
        QString error;
        if (opened.open(QIODevice::ReadOnly))
            if (CloudRecord record = CloudRecord::fromJson(opened.readAll(), file.completeBaseName(), &error);
                !record.isNull())
                records.append(record);
    }
    return records;
}

// Records marked as deleted are included, since a deletion leaves the file in place. Callers often
// take value(0), which yields a default record rather than a crash when the folder holds none for
// the server.
QList<CloudRecord> recordsOf(const QString& folder, const QString& uuid) {
    QList<CloudRecord> records = recordsIn(folder);
    records.removeIf(
        [&](const CloudRecord& record) { return record.objectForKey("uuid").toString() != uuid; });
    return records;
}

// Walks through the whole exchange between two computers that each start with one server of their
// own. The damaged file lacks its closing brace and lies there throughout, to show that it neither
// stops the sync nor gets removed.
TEST(CloudMirror, AddsEditsAndDeletesOnOneComputerAppearOnTheOther) {
    const QString folder = TestSupport::freshFolder("mirror-shared");
    TestSupport::writeFiles(folder, {{"DAMAGED.json", "{\"recordType\": \"Server\""}});
    Computer first("mirror-first", folder);
    Computer second("mirror-second", folder);
    // Added to the list alone, without telling the cloud, so the upload must come from the sync
    // that checkCredentials starts.
    first.servers.addServerWithSettings(serverSettings("S1", "Alpha"));
    second.servers.addServerWithSettings(serverSettings("S2", "Beta"));

    first.cloud.checkCredentials();
    // The first record must be in the folder before the second computer syncs; otherwise the
    // second could start from an empty folder. The damaged file is not counted here, which is why
    // one is expected.
    ASSERT_TRUE(waitUntil([&] { return recordsIn(folder).size() == 1; }));
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha", "Beta"}));
    ASSERT_TRUE(first.lists({"Alpha", "Beta"})) << "the upload of the second reaches the first by a push";
    EXPECT_EQ(recordsOf(folder, "S1").size(), 1) << "a server merged from the cloud is not uploaded again";
    EXPECT_EQ(second.servers.serverWithUUID("S1")->address(), "alpha.example");

    first.add(serverSettings("S3", "Gamma"));
    EXPECT_TRUE(second.lists({"Alpha", "Beta", "Gamma"}));

    // The time is 100 seconds after the default one, which makes this version newer than the one
    // the second computer merged.
    first.edit(serverSettings("S1", "Aleph", 1700000100));
    EXPECT_TRUE(second.lists({"Aleph", "Beta", "Gamma"}));
    QStringList storedNames;
    for (const QVariant& stored : second.defaults.arrayForKey("servers"))
        storedNames.append(stored.toMap().value("name").toString());
    // The stored list keeps the order of arrival, unlike names(): the second computer had Beta
    // first, then merged S1, now Aleph, and then received Gamma. An edit leaves its entry in
    // place.
    EXPECT_EQ(storedNames, QStringList({"Beta", "Aleph", "Gamma"}))
        << "changes are saved with the server list";

    second.remove("S2");
    EXPECT_TRUE(first.lists({"Aleph", "Gamma"}));
    const QList<CloudRecord> deleted = recordsOf(folder, "S2");
    ASSERT_EQ(deleted.size(), 1) << "records are marked, never removed";
    EXPECT_EQ(deleted[0].objectForKey("deleted").toInt(), 1);
    // The mark carries the time of the deletion and not that of the last edit, so it counts as
    // newer than the copies other computers hold. The margin of 60 seconds allows for a slow run.
    EXPECT_GT(deleted[0].objectForKey("lastupdate").toDouble(), QDateTime::currentSecsSinceEpoch() - 60);
    EXPECT_TRUE(QFile::exists(folder + "/DAMAGED.json"));
}

// A deletion made while the mirror is off reaches the folder later. The danger is the opposite
// outcome: the sync finds an unmarked record for a server that is not listed and merges it again.
TEST(CloudMirror, AServerDeletedHereIsMarkedInTheCloudAndNotAddedBack) {
    const QString folder = TestSupport::freshFolder("mirror-deleted-here");
    Computer first("mirror-deleted-first", folder);
    Computer second("mirror-deleted-second", folder);
    first.add(serverSettings("S1", "Alpha"));
    first.add(serverSettings("S2", "Beta"));
    first.cloud.checkCredentials();
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha", "Beta"}));

    // Deleted while the mirror was off: the cloud still has it.
    second.defaults.setObject(false, "iCloud Sync");
    second.remove("S1");
    // Shows that the removal did not reach the folder while the mirror was off. An absent
    // "deleted" field reads as 0.
    ASSERT_EQ(recordsOf(folder, "S1").value(0).objectForKey("deleted").toInt(), 0);

    // Switching the mirror on takes effect at once.
    second.defaults.setObject(true, "iCloud Sync");
    // The test posts the notification itself after changing the setting; that starts the sync
    // which compares the locally deleted servers with the cloud.
    second.notifications.postNotificationName(OrvixCloudManager::settingsChangedNotification);
    ASSERT_TRUE(
        waitUntil([&] { return recordsOf(folder, "S1").value(0).objectForKey("deleted").toInt() == 1; }));
    EXPECT_TRUE(first.lists({"Beta"}));
    // Leaves time for a late merge to bring Alpha back, which the next check would then see.
    TestSupport::spin(100);
    EXPECT_EQ(second.names(), QStringList{"Beta"});
}

// Two records can carry the same uuid under different record names. If a deletion marked just one
// of them, the other would look like a living server at the next sync.
TEST(CloudMirror, EveryRecordOfADeletedServerIsMarked) {
    const QString folder = TestSupport::freshFolder("mirror-duplicates");
    Computer first("mirror-duplicates-first", folder);
    Computer second("mirror-duplicates-second", folder);
    // Two computers uploaded the same server before either saw the other's record.
    first.cloud.addServerWithSettings(serverSettings("S1", "Alpha"));
    // The second call makes a second record for S1, since no record of it is known yet. Both calls
    // go to the cloud alone, so the first computer's own list stays empty until its sync merges
    // what it uploaded.
    first.cloud.addServerWithSettings(serverSettings("S1", "Alpha"));
    first.cloud.checkCredentials();
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha"}));
    ASSERT_TRUE(first.lists({"Alpha"}));

    first.remove("S1");
    ASSERT_TRUE(waitUntil([&] {
        const QList<CloudRecord> records = recordsOf(folder, "S1");
        // The size is checked first because all_of is true for an empty list; without it, a folder
        // that lost both records would pass.
        return records.size() == 2 &&
               std::all_of(records.begin(), records.end(), [](const CloudRecord& record) {
                   return record.objectForKey("deleted").toInt() == 1;
               });
    }));
    EXPECT_TRUE(second.lists({}));
    // A further full sync reads both records again, so a copy left unmarked would be merged here.
    second.cloud.checkCredentials();
    TestSupport::spin(100);
    EXPECT_TRUE(second.names().isEmpty()) << "no unmarked record brings the server back";
}

// The map leads from a server's uuid to the name of its record. It must be filled on both paths:
// when this computer uploads a server, and when it merges one that another uploaded.
TEST(CloudMirror, RecordMapKnowsTheRecordOfEachServerMergedOrUploaded) {
    const QString folder = TestSupport::freshFolder("mirror-record-map");
    Computer first("mirror-map-first", folder);
    Computer second("mirror-map-second", folder);
    EXPECT_TRUE(first.cloud.enabled);
    first.add(serverSettings("S1", "Alpha"));
    // The map gains the entry once the record exists, so the file can be read right after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return first.cloud.recordMap().contains("S1"); }));
    const QString recordName = recordsOf(folder, "S1").value(0).recordName();
    EXPECT_FALSE(recordName.isEmpty());
    EXPECT_EQ(first.cloud.recordMap(), (QHash<QString, QString>{{"S1", recordName}}));

    // Merged on the other computer; a record of a server deleted there is not mapped.
    second.defaults.setObject(QStringList{"S9"}, "deletedServers");
    // S9 is already among the servers deleted on this computer, and its record is marked too.
    // There is nothing left to do for it, so it must not enter the map.
    CloudRecord deletedThere("Server", "deleted-there");
    deletedThere.setObject("S9", "uuid");
    deletedThere.setObject(1, "deleted");
    second.cloud.processExistingRecords({deletedThere});
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha"}));
    // Compares the complete map, so an entry for S9 would fail the test as surely as a wrong
    // record name for S1.
    EXPECT_EQ(second.cloud.recordMap(), (QHash<QString, QString>{{"S1", recordName}}));
}

// Collects input that must leave the list, the stored settings and the folder as they are. The
// computer here does not start a full sync; records and pushes are handed to the mirror directly.
TEST(CloudMirror, RecordsAndCallsThatChangeNothing) {
    const QString folder = TestSupport::freshFolder("mirror-nothing");
    Computer computer("mirror-nothing-computer", folder);
    computer.servers.addServerWithSettings(serverSettings("S1", "Alpha"));

    // A deletion mark for a server that was not listed, followed by a record with no uuid. The
    // first has nothing to remove, the second nothing to be identified by.
    CloudRecord gone("Server");
    gone.setObject("S9", "uuid");
    gone.setObject("Gone", "name");
    gone.setObject(1, "deleted");
    CloudRecord anonymous("Server");
    anonymous.setObject("Nameless", "name");
    computer.cloud.processExistingRecords({gone, anonymous});
    EXPECT_EQ(computer.names(), QStringList{"Alpha"});
    EXPECT_EQ(computer.defaults.arrayForKey("servers").size(), 1);

    // Records that name discovered servers: neither the one in the list nor a new one is touched.
    computer.servers.addBonjourServerWithService(
        {"Lab", "_zuvedavariz._tcp", "local", 5109, {{"name", "Lab Mac"}}, {}});
    // The time lies far ahead of the others, so the record cannot be refused for being old; what
    // must protect the server is that its uuid belongs to a discovered one.
    QVariantMap takeover = serverSettings("bonjour-Lab", "Renamed", 1800000000);
    takeover.insert("ssl_bypass", true);
    QList<CloudRecord> bonjourRecords;
    for (const QVariantMap& settings :
         {takeover, serverSettings("bonjour-Other", "Other"), serverSettings("bonjour-Lab", "Gone")}) {
        // The reference returned by emplace_back is used within this turn of the loop alone,
        // because the next emplace_back may move the elements.
        CloudRecord& record = bonjourRecords.emplace_back("Server");
        for (auto field = settings.begin(); field != settings.end(); ++field)
            record.setObject(field.value(), field.key());
    }
    bonjourRecords.last().setObject(1, "deleted");
    // Each record goes in by its own call, so that the renaming and the deletion of bonjour-Lab
    // are judged separately rather than weighed against each other in one slice.
    for (const CloudRecord& record : bonjourRecords)
        computer.cloud.processExistingRecords({record});
    EXPECT_EQ(computer.names(), QStringList({"Alpha", "Lab Mac"}));
    const ServerCore* lab = computer.servers.serverWithUUID("bonjour-Lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_FALSE(lab->sslBypass());
    EXPECT_EQ(lab->type(), ServerCore::Bonjour);
    // The discovered server is listed but not saved, so the stored list still holds Alpha alone.
    // The refused deletion must not leave a trace among the deleted servers either.
    EXPECT_EQ(computer.defaults.arrayForKey("servers").size(), 1);
    EXPECT_TRUE(computer.defaults.arrayForKey("deletedServers").isEmpty());

    // An edit of a server that has no record yet creates none.
    computer.edit(serverSettings("S1", "Aleph", 1700000100));
    TestSupport::spin(100);
    EXPECT_TRUE(recordsIn(folder).isEmpty());

    bool completed = false;
    // A push of the Database kind is ignored altogether, and its completion is not called. A
    // caller cannot count on the completion for pushes that are not queries.
    CloudNotification databasePush;
    databasePush.notificationType = CloudNotification::Database;
    computer.cloud.processNotification(databasePush, [&] { completed = true; });
    TestSupport::spin(100);
    EXPECT_FALSE(completed) << "a push of another kind is not a query push";
}

// Merging a long list at once would keep the event loop busy, so one slice is merged per turn. The
// setting is looked at again between slices, which lets a user stop a merge under way.
TEST(CloudMirror, ALongListIsMergedASliceAtEachTurnUntilTheMirrorIsSwitchedOff) {
    Computer computer("mirror-sliced", TestSupport::freshFolder("mirror-sliced-cloud"));
    QList<CloudRecord> records;
    // Three full slices and one record more: the merge needs four turns, the last with a single
    // record, which also covers an incomplete slice.
    const int count = 3 * OrvixCloudManager::mergeSliceSize + 1;
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits, as in S007, so the uuids have equal length and
        // sort in the order of their numbers.
        const QString uuid = QStringLiteral("S%1").arg(i, 3, 10, QChar('0'));
        CloudRecord& record = records.emplace_back("Server");
        const QVariantMap settings = serverSettings(uuid, "Server " + uuid);
        for (auto field = settings.begin(); field != settings.end(); ++field)
            record.setObject(field.value(), field.key());
    }

    computer.cloud.processExistingRecords(records);
    // The first slice is merged before the call returns; the rest waits for the event loop, which
    // has not run yet. That makes the exact count dependable here.
    EXPECT_EQ(computer.servers.connections().size(), OrvixCloudManager::mergeSliceSize);
    computer.defaults.setObject(false, "iCloud Sync");
    TestSupport::spin(100);
    // The waiting slices were dropped when their turn came with the mirror off.
    EXPECT_EQ(computer.servers.connections().size(), OrvixCloudManager::mergeSliceSize);

    computer.defaults.setObject(true, "iCloud Sync");
    // The same records again: those of the first slice are already listed, so reaching exactly
    // this count also shows that they are not added twice.
    computer.cloud.processExistingRecords(records);
    ASSERT_TRUE(waitUntil([&] { return computer.servers.connections().size() == count; }));
    EXPECT_EQ(computer.defaults.arrayForKey("servers").size(), count);
}

// Texts of characters that take six bytes each in a settings file, as long as a record file allows.
QString controlText(int length, int seed) {
    // The characters run from 1 to 31 and start again, without 0: seed 30 begins with 31, seed 31
    // begins with 1. Neighbouring seeds give different texts, but seeds 31 apart give the same
    // one.
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(1 + (seed + i) % 31));
    return text;
}

// Limits on single texts and on the number of servers together keep the settings file below the
// size at which it is still read. The first part checks the limits at their edges, the second
// fills the list completely and reads the file back.
TEST(CloudMirror, LongTextsOfRecordsAreCutAndTheLargestListFitsInASettingsFileThatIsReadBack) {
    Computer computer("mirror-long-texts", TestSupport::freshFolder("mirror-long-texts-cloud"));
    const qsizetype kept = SettingsValue::maximumTextLength;
    const qsizetype hostKept = SettingsValue::maximumHostNameLength;
    // The same text goes into four fields, including port, time and the SSL flag, so that an
    // unsuitable or very long value is tried in each of them.
    const auto record = [&](const QString& uuid, const QString& address, const QString& text) {
        CloudRecord made("Server");
        made.setObject(uuid, "uuid");
        made.setObject(address, "address");
        for (const char* key : {"name", "port", "lastupdate", "ssl_bypass"})
            made.setObject(text, key);
        return made;
    };

    // Cut short, an identifier or an address would be another server's: such a record is left out.
    computer.cloud.processExistingRecords({record(QString(kept + 1, 'u'), "a.example", "name"),
                                           record("U-long-address", QString(hostKept + 1, 'a'), "name"),
                                           record("U-host-name", QString(hostKept, 'a'), "name")});
    TestSupport::spin(50);
    ASSERT_EQ(computer.servers.connections().size(), 1);
    // An address of exactly the greatest length is kept whole; one character more made the record
    // before it be left out.
    EXPECT_EQ(computer.servers.serverWithUUID("U-host-name")->address(), QString(hostKept, 'a'));
    // Empties the list again, so the counts below are those of the large merge alone.
    computer.servers.removeServerWithUUID("U-host-name");

    // As many records as the cloud folder merges, every text as long and as costly as it may be: the list
    // and the models the agents report fit in a file that the next start reads. One more record adds no
    // server.
    QList<CloudRecord> records;
    // The loop includes the upper bound, which makes one record more than the list may hold. The
    // surplus record is taken off after the merge has been started.
    for (int i = 0; i <= OrvixCloudManager::maximumServers; ++i) {
        // The uuid is made of kept - 5 characters and a number padded to five, such as 00012, so
        // it has exactly the greatest length and stays unique although the control texts repeat.
        // The last argument is 20 characters too long and must be cut.
        records.append(record(controlText(int(kept) - 5, i) + QString::number(i).rightJustified(5, '0'),
                              controlText(int(hostKept), i), controlText(int(kept) + 20, i)));
        // Checks the test's own data: a record larger than a record file may be could not come
        // from the folder and would prove nothing.
        ASSERT_LE(records.last().toJson().size(), CloudFolder::maximumRecordFileSize);
    }
    // From here to GetCapturedStdout no assertion may leave the test, or the capture would stay
    // active. The result of the wait is therefore kept and asserted afterwards.
    testing::internal::CaptureStdout();
    computer.cloud.processExistingRecords(records);
    // Without the surplus record the size equals the greatest number of servers, which is what the
    // checks below compare with.
    records.removeLast();
    const bool merged =
        waitUntil([&] { return computer.defaults.arrayForKey("servers").size() == records.size(); });
    // Gives the surplus record time to be added or reported a second time before the log is read.
    TestSupport::spin(100);
    const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(merged);
    EXPECT_EQ(computer.servers.connections().size(), records.size());
    EXPECT_EQ(log.count("the cloud's other servers are not added"), 1) << log.toStdString();
    for (const QVariant& entry : computer.defaults.arrayForKey("servers"))
        EXPECT_EQ(entry.toMap().value("name").toString().size(), kept);
    // Adds the longest model text for each server, which grows the separate "servers-cache"
    // dictionary in the same file.
    for (ServerCore* server : computer.servers.connections())
        server->setPreference(controlText(int(kept), 7), "model");
    ASSERT_TRUE(computer.defaults.flush());

    const QString path = computer.defaults.filePath();
    EXPECT_LE(QFileInfo(path).size(), UserDefaults::maximumFileSize);
    // A second object over the same path reads the file afresh, as the next start of the program
    // would.
    const UserDefaults reread(path);
    EXPECT_EQ(reread.arrayForKey("servers").size(), records.size());
    EXPECT_EQ(reread.dictionaryForKey("servers-cache").size(), records.size());
}

// A record file as another computer, a sync tool or a slip may have written it.
QByteArray recordFile(const QByteArray& fields) {
    // The fields are inserted as raw text and not built through CloudRecord, so a test can write
    // kinds and nestings the program itself would not produce.
    return "{\"recordType\": \"Server\", \"fields\": " + fields + "}";
}

// Returns an empty map when the server is not stored, which callers use to tell that a record left
// nothing behind.
QVariantMap storedSettings(const UserDefaults& defaults, const QString& uuid) {
    for (const QVariant& entry : defaults.arrayForKey("servers"))
        if (entry.toMap().value("uuid") == uuid)
            return entry.toMap();
    return {};
}

struct FieldCase {
    // The server the record is about.
    QString uuid;
    // The JSON object as it stands in the file; it also serves as the trace text that names the
    // failing case.
    QByteArray fields;
    // What the server list keeps of the record besides "uuid" and "synced"; nothing when it holds no server
    // of it.
    std::optional<QVariantMap> taken;
};

// Writes one record file per case, syncs once, and compares what the settings hold with the
// expected fields, including their types.
TEST(CloudMirror, NumbersBooleansAndNumericTextsAreTakenInRangeAndNothingElseIs) {
    const QString cloud = TestSupport::freshFolder("mirror-field-kinds-cloud");
    Computer computer("mirror-field-kinds", cloud);
    // These servers must be listed beforehand; otherwise a deletion mark that is ignored could not
    // be told from one that works.
    for (const char* uuid : {"D1", "D2", "D3", "D4"})
        computer.servers.addServerWithSettings(serverSettings(uuid, uuid));
    const QVariantMap notDeleted{{"name", "Kept"}};
    // An empty map and nullopt mean different things: with the map the server is added without the
    // unusable fields, with nullopt no server may be there. A traced example is U03: the port "
    // +6000.9 tcp" loses its leading space and its trailing text and is cut to 6000. In U08 the
    // port 65536 lies one above the range, so it is dropped while the server itself stays.
    const std::vector<FieldCase> cases{
        {"U01",
         R"({"uuid": "U01", "name": "One", "address": "one.example", "port": 5109, "lastupdate": 1700000000.5,
             "ssl_bypass": true})",
         QVariantMap{{"name", "One"},
                     {"address", "one.example"},
                     {"port", qint64(5109)},
                     {"lastupdate", 1700000000.5},
                     {"ssl_bypass", true}}},
        // Numbers in texts, booleans as numbers, numbers as booleans, fractions cut from whole numbers.
        {"U02", R"({"uuid": "U02", "port": "5109", "lastupdate": "1700000000", "ssl_bypass": 1})",
         QVariantMap{{"port", qint64(5109)}, {"lastupdate", 1700000000.0}, {"ssl_bypass", true}}},
        {"U03", R"({"uuid": "U03", "port": " +6000.9 tcp", "lastupdate": "\t1.7e9 s", "ssl_bypass": "yes"})",
         QVariantMap{{"port", qint64(6000)}, {"lastupdate", 1.7e9}, {"ssl_bypass", true}}},
        {"U04", R"({"uuid": "U04", "port": 5109.9, "lastupdate": true, "ssl_bypass": "0"})",
         QVariantMap{{"port", qint64(5109)}, {"lastupdate", 1.0}, {"ssl_bypass", false}}},
        {"U05", R"({"uuid": "U05", "port": false, "lastupdate": ".5", "ssl_bypass": 0.25})",
         QVariantMap{{"port", qint64(0)}, {"lastupdate", 0.5}, {"ssl_bypass", true}}},
        // Nested, null, texts without a number, numbers out of range, texts of another kind.
        {"U06",
         R"({"uuid": "U06", "name": 42, "port": [[[5109]]], "lastupdate": {"at": 1}, "ssl_bypass": null})",
         QVariantMap{}},
        {"U07",
         R"({"uuid": "U07", "name": ["Seven"], "port": "port", "lastupdate": "", "ssl_bypass": [true]})",
         QVariantMap{}},
        {"U08", R"({"uuid": "U08", "name": null, "port": 65536, "lastupdate": -0.5, "ssl_bypass": {}})",
         QVariantMap{}},
        {"U09", R"({"uuid": "U09", "name": {"text": "Nine"}, "port": "-1", "lastupdate": 253402300800})",
         QVariantMap{}},
        {"U10", R"({"uuid": "U10", "name": false, "port": "99999999999999999999", "lastupdate": "1e300"})",
         QVariantMap{}},
        // Marked deleted as a number, in a text or as a boolean: the servers go.
        {"D1", R"({"uuid": "D1", "deleted": "1"})", std::nullopt},
        {"D2", R"({"uuid": "D2", "deleted": true})", std::nullopt},
        {"D3", R"({"uuid": "D3", "deleted": 1.5})", std::nullopt},
        {"D4", R"({"uuid": "D4", "deleted": " 1 "})", std::nullopt},
        {"N1", R"({"uuid": "N1", "name": "Kept", "deleted": "no"})", notDeleted},
        {"N2", R"({"uuid": "N2", "name": "Kept", "deleted": [1]})", notDeleted},
        {"N3", R"({"uuid": "N3", "name": "Kept", "deleted": "0"})", notDeleted},
        // Without a usable identity the record is left out.
        {"6", R"({"uuid": 6, "name": "Six"})", std::nullopt},
        {"I7", R"({"uuid": ["I7"], "name": "Seven"})", std::nullopt},
        {"I8", R"({"uuid": "I8", "name": "Eight", "address": {"host": "eight.example"}})", std::nullopt},
        {"I9", R"({"uuid": "I9", "name": "Nine", "address": null})", std::nullopt},
        {"", R"({"uuid": "", "name": "Anonymous"})", std::nullopt},
        {"bonjour-Lab", R"({"uuid": "bonjour-Lab", "name": "Lab"})", std::nullopt},
    };
    std::vector<std::pair<QString, QByteArray>> files;
    // The size before the insertion gives the number, so the files are R00.json, R01.json and so
    // on in the order of the cases.
    for (const FieldCase& c : cases)
        files.emplace_back("R" + QString::number(files.size()).rightJustified(2, '0') + ".json",
                           recordFile(c.fields));
    TestSupport::writeFiles(cloud, files);
    computer.cloud.checkCredentials();
    // Waits until the presence of each server fits its case. At the start this is false both ways:
    // D1 to D4 are still listed, and the servers to be added are absent.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(cases.begin(), cases.end(), [&](const FieldCase& c) {
            return (computer.servers.serverWithUUID(c.uuid) != nullptr) == c.taken.has_value();
        });
    }));

    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.fields.toStdString());
        QVariantMap stored = storedSettings(computer.defaults, c.uuid);
        if (!c.taken) {
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        // Both fields are taken out of the map first, so the comparison below covers the remaining
        // map completely and an unexpected extra field fails it.
        EXPECT_EQ(stored.take("synced"), 1);
        EXPECT_EQ(stored.take("uuid"), c.uuid);
        EXPECT_EQ(stored, *c.taken);
        // QVariant compares numbers of different types by value, so a port held as a double would
        // equal the whole number. The types are therefore compared separately.
        for (auto field = c.taken->begin(); field != c.taken->end(); ++field)
            EXPECT_EQ(stored.value(field.key()).typeId(), field.value().typeId())
                << field.key().toStdString();
    }
}

// A record may carry fewer fields than the server has, or unusable ones. Such a field must keep
// its old value instead of being reset, both in the running server and in the file written
// afterwards.
TEST(CloudMirror, AnUpdateLeavesWhatItDoesNotBringAsItWasInTheServerAndInTheSettingsFile) {
    const QString cloud = TestSupport::freshFolder("mirror-kept-fields-cloud");
    // Each entry is appended to a record's fields, so it begins with a comma; the empty one leaves
    // the port out altogether.
    const QByteArray unusablePorts[] = {"", R"(, "port": "none")", R"(, "port": [6001])",
                                        R"(, "port": 70000)", R"(, "port": null)"};
    QString path;
    {
        // The inner block ends the computer before the file is read again, so the later checks see
        // what was saved and not what was in memory.
        Computer computer("mirror-kept-fields", cloud);
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QByteArray& port : unusablePorts) {
            const QString uuid = "S" + QString::number(files.size());
            QVariantMap settings = serverSettings(uuid, "Server " + uuid);
            settings.insert("port", "6000");
            settings.insert("ssl_bypass", true);
            computer.servers.addServerWithSettings(settings);
            // For the second entry this gives {"uuid": "S1", "name": "Renamed", "lastupdate":
            // 1800000000, "port": "none"}. The time is later than that of the listed server, so
            // the update is taken, and neither address nor SSL flag is in it.
            files.emplace_back(uuid + ".json",
                               recordFile(R"({"uuid": ")" + uuid.toUtf8() +
                                          R"(", "name": "Renamed", "lastupdate": 1800000000)" + port + "}"));
        }
        TestSupport::writeFiles(cloud, files);
        computer.cloud.checkCredentials();
        ASSERT_TRUE(computer.lists(QStringList(files.size(), "Renamed")));
        for (const ServerCore* server : computer.servers.connections()) {
            SCOPED_TRACE(server->uuid().toStdString());
            EXPECT_EQ(server->port(), 6000);
            // Still the address made from the first name, "server s0.example" for S0: the new name
            // must not lead to a new address.
            EXPECT_EQ(server->address(), "server " + server->uuid().toLower() + ".example");
            EXPECT_TRUE(server->sslBypass());
        }
        ASSERT_TRUE(computer.defaults.flush());
        path = computer.defaults.filePath();
    }
    const UserDefaults reread(path);
    const QVariantList stored = reread.arrayForKey("servers");
    ASSERT_EQ(stored.size(), std::size(unusablePorts));
    for (const QVariant& entry : stored) {
        const QVariantMap settings = entry.toMap();
        SCOPED_TRACE(settings.value("uuid").toString().toStdString());
        EXPECT_EQ(settings.value("name"), "Renamed");
        // The port was given as the text "6000", so it is read through the same conversion as
        // settings are and not compared as a number.
        EXPECT_EQ(SettingsValue::toInteger(settings.value("port")), 6000);
        EXPECT_EQ(settings.value("address"),
                  "server " + settings.value("uuid").toString().toLower() + ".example");
        EXPECT_TRUE(SettingsValue::toBool(settings.value("ssl_bypass")));
    }
}

// A folder with many faulty records would otherwise fill the log. A reason is reported for the
// first record that shows it, and later records with the same reason add no line.
TEST(CloudMirror, EachReasonForNotTakingARecordOrAFieldIsSaidOnce) {
    const QString cloud = TestSupport::freshFolder("mirror-reasons-cloud");
    Computer computer("mirror-reasons", cloud);
    // R2 repeats the reason of R1, the port of R4 that of R3, and R8 repeats both the range of R5
    // and the text of R4. What is left are seven different reasons.
    TestSupport::writeFiles(
        cloud, {{"R1.json", recordFile(R"({"name": "No identifier"})")},
                {"R2.json", recordFile(R"({"uuid": "", "name": "Empty identifier"})")},
                {"R3.json", recordFile(R"({"uuid": "U3", "port": "none"})")},
                {"R4.json", recordFile(R"({"uuid": "U4", "port": [5109], "name": 4})")},
                {"R5.json", recordFile(R"({"uuid": "U5", "port": 70000, "lastupdate": "never"})")},
                {"R6.json", recordFile(R"({"uuid": "U6", "address": 6})")},
                {"R7.json", recordFile(R"({"uuid": "bonjour-Lab"})")},
                {"R8.json", recordFile(R"({"uuid": "U8", "port": -1, "name": 8})")}});
    testing::internal::CaptureStdout();
    // The fourth server arrives with U8: the records of U3, U4, U5 and U8 are merged without their
    // bad fields, while R1, R2, R6 and R7 add none.
    computer.cloud.checkCredentials();
    // The records are merged in one turn, the last of them adds the fourth server.
    const bool merged = waitUntil([&] { return computer.servers.connections().size() == 4; });
    const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(merged);
    const QStringList reasons{
        "R1 holds no field 'uuid', or an empty one: the record is not merged",
        "R3 holds a field 'port' that is no number: the field is not taken",
        "R4 holds a field 'name' that is no text: the field is not taken",
        "R5 holds a field 'port' outside 0 to 65535: the field is not taken",
        "R5 holds a field 'lastupdate' that is no number: the field is not taken",
        "R6 holds a field 'address' that is no text: the record is not merged",
        "R7 holds a field 'uuid' that names a discovered server: the record is not merged",
    };
    for (const QString& reason : reasons)
        EXPECT_EQ(log.count(reason), 1) << reason.toStdString();
    // Counts the report lines of whatever reason, so a repeated or an unexpected one fails even if
    // it is not in the list above.
    EXPECT_EQ(log.count("The cloud record"), reasons.size()) << log.toStdString();
}

// A value that is just readable in a record file may be too deep once it is copied into another
// JSON file. The nested port must be dropped on the way, or the settings could not be read at the
// next start.
TEST(CloudMirror, ARecordNestedDeepLeavesASettingsFileThatEveryLaterStartReads) {
    const QString cloud = TestSupport::freshFolder("mirror-nested-cloud");
    // 2,160 bytes: a port nested as deep as a record file may nest it.
    const QByteArray nested = QByteArray(1022, '[') + "5109" + QByteArray(1022, ']');
    TestSupport::writeFiles(cloud, {{"NESTED.json", "{\"recordType\": \"Server\", \"fields\": {\"uuid\": "
                                                    "\"U1\", \"name\": \"Nested\", \"port\": " +
                                                        nested + "}}"}});
    QString path;
    {
        Computer computer("mirror-nested", cloud);
        computer.servers.addServerWithSettings(serverSettings("S1", "Alpha"));
        computer.cloud.checkCredentials();
        ASSERT_TRUE(computer.lists({"Alpha", "Nested"}));
        ASSERT_TRUE(computer.defaults.flush());
        path = computer.defaults.filePath();
    }
    // Several starts in a row, because a first reading could itself change the folder, for example
    // by putting an unreadable file aside. The listing includes hidden files, so a leftover of
    // that kind would show.
    for (int start = 0; start < 3; ++start) {
        const UserDefaults defaults(path);
        ASSERT_TRUE(defaults.canSave());
        EXPECT_EQ(defaults.arrayForKey("servers").size(), 2) << "start " << start;
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"defaults.json"});
    }
}

// Counts every call that reaches the database.
class CountingDatabase : public CloudDatabase {
public:
    using CloudDatabase::CloudDatabase;
    // The overrides count before they pass the call on, so a call that fails or is still waiting
    // counts as well.
    void accountStatus(AccountStatusCompletion completion) override {
        ++calls;
        CloudDatabase::accountStatus(std::move(completion));
    }
    void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) override {
        ++calls;
        CloudDatabase::saveSubscription(subscription, std::move(completion));
    }
    // The counter rises after the caller's completion has returned. A test that waits for it knows
    // that the mirror has already handled the answer, and not merely that the answer arrived.
    void performQuery(const CloudQuery& query, QueryCompletion completion) override {
        ++calls;
        CloudDatabase::performQuery(
            query, [this, completion](const QList<CloudRecord>& records, const CloudError& error) {
                completion(records, error);
                ++answered;
            });
    }
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override {
        ++calls;
        CloudDatabase::saveRecord(record, std::move(completion));
    }
    // Shares the answered counter with queries; a test that waits for a number must add both kinds
    // up.
    void fetchRecord(const QString& recordName, RecordCompletion completion) override {
        ++calls;
        CloudDatabase::fetchRecord(recordName,
                                   [this, completion](const CloudRecord& record, const CloudError& error) {
                                       completion(record, error);
                                       ++answered;
                                   });
    }
    // Counted at both ends: a difference between the two counters means that a modification is
    // still under way, and equal counters mean that its completion has run, whether it succeeded
    // or failed.
    void modifyRecords(const CloudQuery& query, RecordsChange change, QueryCompletion completion) override {
        ++calls;
        ++modifications;
        CloudDatabase::modifyRecords(
            query, std::move(change),
            [this, completion](const QList<CloudRecord>& records, const CloudError& error) {
                completion(records, error);
                ++modified;
            });
    }
    int calls = 0;
    // Queries and fetches whose completions have run.
    int answered = 0;
    // Modifications asked for, and those whose completions have run.
    int modifications = 0;
    int modified = 0;
};

// Goes through the mirror's entry points one after another with the setting off. The list must
// still follow local changes, while the database is not called even once.
TEST(CloudMirror, WithSyncOffNoOperationCallsTheDatabase) {
    const QString folder = TestSupport::freshFolder("mirror-off");
    Computer first("mirror-off-first", folder);
    first.add(serverSettings("S1", "Alpha"));
    first.cloud.checkCredentials();
    ASSERT_TRUE(waitUntil([&] { return recordsIn(folder).size() == 1; }));
    const QList<CloudRecord> records = recordsIn(folder);

    // Declared before the computer that refers to it, so it is destroyed after it.
    CountingDatabase database(folder, 20ms, &ServerRecord::summary);
    Computer second("mirror-off-second", folder, &database);
    second.servers.addServerWithSettings(serverSettings("S2", "Beta"));
    second.defaults.setObject(false, "iCloud Sync");
    bool completed = false;
    second.cloud.checkCredentials();
    second.notifications.postNotificationName(OrvixCloudManager::accountChangedNotification);
    // The push names a record that really exists in the folder, so a mirror that was on would have
    // something to fetch.
    second.cloud.processNotification({CloudNotification::Query, CloudNotification::RecordCreated,
                                      "Server-changes", records[0].recordName()},
                                     [&] { completed = true; });
    second.add(serverSettings("S3", "Gamma"));
    second.edit(serverSettings("S2", "Bet", 1700000100));
    second.remove("S2");
    // Handed in directly, the records of the first computer would add Alpha if the mirror merged
    // them; the list checked below shows that it does not.
    second.cloud.processExistingRecords(records);
    second.cloud.performInitialSync(records);
    TestSupport::spin(100);
    EXPECT_EQ(database.calls, 0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(second.names(), QStringList{"Gamma"});
    EXPECT_EQ(recordsIn(folder).size(), 1);
}

// When a folder vanishes, each known record leads to a failed fetch. The message is given once for
// a row of failures and again only after a fetch has succeeded in between.
TEST(CloudMirror, RecordsGoneWithTheFolderAreSaidNotFoundOnceAndAgainOnlyAfterAFetchWorked) {
    const QString folder = TestSupport::freshFolder("mirror-folder-gone");
    CountingDatabase database(folder, 20ms, &ServerRecord::summary);
    Computer computer("mirror-folder-gone-computer", folder, &database);
    for (const char* uuid : {"S1", "S2", "S3"})
        computer.add(serverSettings(uuid, uuid));
    testing::internal::CaptureStdout();
    computer.cloud.checkCredentials();
    // The one answer is that of the query from the sync. The results of this and the following
    // waits are kept as flags and asserted together later, because the captured output must be
    // collected before the test can leave.
    const bool watching = waitUntil([&] { return database.answered == 1; });

    // Each record is pushed as deleted and not found when fetched.
    const bool removed = QDir(folder).removeRecursively();
    // One query and three failed fetches, for S1, S2 and S3, make four answers.
    const bool fetchedAll = waitUntil([&] { return database.answered == 4; });

    // A record another computer brings in a folder made again is fetched; then that folder goes too.
    TestSupport::writeFiles(folder, {{"NEW.json", recordFile(R"({"uuid": "S4", "name": "S4"})")}});
    const bool fetchedNew = computer.lists({"S1", "S2", "S3", "S4"});
    const bool removedAgain = QDir(folder).removeRecursively();
    // The fetch of the new record makes five, and the failed one after its removal makes six.
    const bool fetchedGone = waitUntil([&] { return database.answered == 6; });
    const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(watching && removed && fetchedAll && fetchedNew && removedAgain && fetchedGone)
        << log.toStdString();
    // The three failures in a row give one line. The fetch of S4 worked, so its later loss gives
    // the second line.
    EXPECT_EQ(log.count(QRegularExpression("error Record \"[^\"]+\" not found\n")), 2) << log.toStdString();
}

// Reads the first record of the server and gives an empty text when there is none, so it can be
// polled while a file is missing or being replaced.
QString nameIn(const QString& folder, const QString& uuid) {
    return recordsOf(folder, uuid).value(0).objectForKey("name").toString();
}

// Work that is queued when the program closes must still be carried out, even if the step before
// it is stuck. The first save is held up on purpose, an edit and a deletion queue behind it, and
// then the computer is destroyed.
TEST(CloudMirror, AnEditAndADeletionAskedAsTheDatabaseGoesReachTheFolderBehindASlowStep) {
    const QString folder = TestSupport::freshFolder("mirror-closing");
    const LoggedLines log("orvix.cloud");
    // Held by a pointer, so the test can destroy the computer at a chosen point and examine the
    // folder afterwards.
    auto computer = std::make_unique<Computer>("mirror-closing-computer", folder);
    for (const char* uuid : {"S1", "S2", "S3"})
        computer->add(serverSettings(uuid, uuid));
    // The edit and the removal need to know the records of their servers, so the uploads must have
    // been completed first.
    ASSERT_TRUE(waitUntil([&] { return computer->cloud.recordMap().size() == 3; }));
    // A step that takes as long as a network folder may: a save renamed over this file waits until it is
    // released.
    CloudRecord slow = recordsOf(folder, "S3").value(0);
    HeldFile held(folder + "/" + slow.recordName() + ".json");
    // Where the file cannot be held, the slow step cannot be produced, and the test is skipped
    // instead of passing without having shown anything.
    if (!held.failure().isEmpty())
        GTEST_SKIP() << held.failure().toStdString();
    slow.setObject("Slow", "name");
    computer->database.saveRecord(slow, nullptr);

    computer->edit(serverSettings("S1", "Aleph", 1700000100));
    computer->remove("S2");
    // The program closes with both still to do, the folder still held: it lets go once the close waits.
    std::thread releaser([&] {
        // This runs in its own thread because the main one is blocked in the close below. It lets
        // go when the log says that the close is waiting, or when the patience runs out, so a
        // missing message leads to a failed check and not to a test that hangs.
        for (int waited = 0; log.containing("is slow").isEmpty() && waited < TestSupport::patienceMs;
             waited += 10)
            std::this_thread::sleep_for(10ms);
        held.release();
    });
    // Destroying the computer has to wait for the held save and for the two steps behind it.
    computer.reset();
    releaser.join();

    // Without this line in the log the queue might have been done before the close, and the checks
    // below would say nothing about closing.
    EXPECT_EQ(log.containing("is slow").size(), 1) << "the close did not wait for the held folder";
    EXPECT_EQ(nameIn(folder, "S3"), "Slow");
    EXPECT_EQ(nameIn(folder, "S1"), "Aleph");
    EXPECT_EQ(recordsOf(folder, "S2").value(0).objectForKey("deleted").toInt(), 1);
}

// Turns each setting into a field of the same name. The record's name is not needed, since the
// file the text is written to provides it.
QByteArray recordOf(const QVariantMap& settings) {
    CloudRecord record("Server");
    for (auto field = settings.begin(); field != settings.end(); ++field)
        record.setObject(field.value(), field.key());
    return record.toJson();
}

// A query returns a limited number of records, so a server missing from its answer may still have
// a file. Taking it for new would add a duplicate at each start.
TEST(CloudMirror, AServerIsUploadedOnlyWhereNoFileOfTheFolderHoldsItsRecordBeyondTheCapToo) {
    const QString folder = TestSupport::freshFolder("mirror-beyond-cap");
    const int count = CloudFolder::maximumRecordCount + 600;
    QVariantList stored;
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < count; ++i) {
        const QVariantMap settings =
            serverSettings(QStringLiteral("S%1").arg(i), QStringLiteral("Server %1").arg(i));
        stored.append(settings);
        files.emplace_back(QStringLiteral("R%1.json").arg(i, 5, 10, QChar('0')), recordOf(settings));
    }
    TestSupport::writeFiles(folder, files);

    // Each start, with the servers stored, brings one server that no file holds.
    for (int start = 1; start <= 3; ++start) {
        // The stored list keeps growing over the starts: N1 was uploaded by the first, so at the
        // second start N2 is the one server without a file.
        SCOPED_TRACE(start);
        const QString added = QStringLiteral("N%1").arg(start);
        stored.append(serverSettings(added, added));
        Computer computer(QStringLiteral("mirror-beyond-cap-%1").arg(start), folder);
        // The servers are written to the settings and then loaded, as at a start with a saved
        // list, without passing through the calls that upload a new server.
        computer.defaults.setObject(stored, "servers");
        computer.servers.loadServers();
        computer.cloud.checkCredentials();
        ASSERT_TRUE(waitUntil([&] { return computer.cloud.recordMap().contains(added); }));
        // Exactly one file more per start. On the second start it must be count + 2; a server
        // beyond the limit that was uploaded again would raise the number.
        EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), count + start);
    }
}

// Holds the answers of fetches, to give them all at once: the answers to a burst of pushes that came while
// the window was busy.
class HoldingDatabase : public CountingDatabase {
public:
    using CountingDatabase::CountingDatabase;
    // The answered counter rises once the answer is stored here, not when the mirror has received
    // it. Queries are not held back and work as in the base class.
    void fetchRecord(const QString& recordName, RecordCompletion completion) override {
        CountingDatabase::fetchRecord(recordName,
                                      [this, completion](const CloudRecord& record, const CloudError& error) {
                                          // Captured by value, the record and the error are
                                          // copied, although they come as references; the
                                          // references would no longer be valid when the answer is
                                          // given later.
                                          held.append([=] { completion(record, error); });
                                      });
    }
    QList<std::function<void()>> held;
};

// Pushes lead to single fetches, so their answers do not come as one list. If each were merged as
// it arrives, a burst would go through in one turn; the mirror must collect them and apply the
// same slices as for a long query.
TEST(CloudMirror, ABurstOfPushedRecordsIsMergedASliceAtEachTurn) {
    const QString folder = TestSupport::freshFolder("mirror-burst");
    HoldingDatabase database(folder, 20ms, &ServerRecord::summary);
    Computer computer("mirror-burst-computer", folder, &database);
    computer.cloud.checkCredentials();
    ASSERT_TRUE(waitUntil([&] { return database.answered == 1; }));

    const int count = 200;
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back(
            QStringLiteral("B%1.json").arg(i),
            recordOf(serverSettings(QStringLiteral("B%1").arg(i), QStringLiteral("Burst %1").arg(i))));
    TestSupport::writeFiles(folder, files);
    ASSERT_TRUE(waitUntil([&] { return database.held.size() == count; }));

    // The list is exchanged for an empty one first, so a fetch answered in the meantime cannot
    // change the list this loop runs over.
    for (const std::function<void()>& answer : std::exchange(database.held, {}))
        answer();
    // The answers have been given without the event loop turning in between, so at most one slice
    // may have been merged by now.
    EXPECT_LE(computer.servers.connections().size(), OrvixCloudManager::mergeSliceSize);
    EXPECT_TRUE(waitUntil([&] { return computer.servers.connections().size() == count; }));
}

// Such a record still holds the full settings of its server; only the mark tells it from a living
// one.
QVariantMap deletedSettings(const QString& uuid, double lastupdate) {
    QVariantMap settings = serverSettings(uuid, uuid, lastupdate);
    settings.insert("deleted", 1);
    return settings;
}

// A folder used for years: a record of each server deleted since, in files that come first by name.
std::vector<std::pair<QString, QByteArray>> longDeletedServers(int count) {
    // The names are padded, A00000.json and so on, and sort before the files the tests add with L
    // or Z. The uuids begin with Gone, so they do not meet a server of the tests.
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back(QStringLiteral("A%1.json").arg(i, 5, 10, QChar('0')),
                           recordOf(deletedSettings(QStringLiteral("Gone%1").arg(i), 1600000000)));
    return files;
}

// An edit should open the files of its own server and not search the folder. The difference
// becomes visible when opening a file is slow and several edits are still waiting at the close.
TEST(CloudMirror, EditsAskedAsTheProgramClosesCostTheirServersRecordsOnlyAndAllReachASlowFolder) {
    const QString folder = TestSupport::freshFolder("mirror-slow-edits");
    std::vector<std::pair<QString, QByteArray>> files =
        longDeletedServers(CloudFolder::maximumRecordCount + 500);
    // Among the first files by name, as a record merged from the first thousand was.
    files.emplace_back("0-S1.json", recordOf(serverSettings("S1", "Alpha")));
    TestSupport::writeFiles(folder, files);
    auto computer = std::make_unique<Computer>("mirror-slow-edits-computer", folder);
    // Listed with the same settings and time as its record, so the sync has nothing to write and
    // just learns which record belongs to S1.
    computer->servers.addServerWithSettings(serverSettings("S1", "Alpha"));
    computer->cloud.checkCredentials();
    ASSERT_TRUE(waitUntil([&] { return computer->cloud.recordMap().contains("S1"); }));

    {
        // From now on each file takes as long to open as on a network folder.
        HeldOpens slow(folder, false, [](const HeldOpens::Opened&) { std::this_thread::sleep_for(5ms); });
        // The folder holds more than 500 files. At 5 ms each, an edit that opened them all would
        // take over 2.5 seconds, and three of them would delay the close several times as long.
        if (!slow.failure().isEmpty())
            GTEST_SKIP() << slow.failure().toStdString();
        const QStringList names{"One", "Two", "Three"};
        // The times rise by one second per edit, so "Three" is the newest and must be what
        // remains.
        for (int edit = 0; edit < names.size(); ++edit)
            computer->edit(serverSettings("S1", names[edit], 1700000001 + edit));
        // Destroyed while opening is still slow, so the waiting edits have to be finished under
        // that condition.
        computer.reset();
    }
    EXPECT_EQ(nameIn(folder, "S1"), "Three");
}

// The limit on records must not be used up by deletion marks, which pile up over the years and
// sort first here. Living servers behind them must still be merged, and so must a deletion that
// lies at the very end.
TEST(CloudMirror, EveryLivingServerIsMergedHoweverManyRecordsOfDeletedServersComeFirst) {
    const QString folder = TestSupport::freshFolder("mirror-living-beyond");
    std::vector<std::pair<QString, QByteArray>> files =
        longDeletedServers(CloudFolder::maximumRecordCount + 500);
    QStringList living;
    for (int i = 0; i < 50; ++i) {
        living.append(QStringLiteral("Living %1").arg(i, 2, 10, QChar('0')));
        // The names are padded to two digits, so their order by name is that of the numbers and
        // the list can be compared directly. File names and uuids are not padded.
        files.emplace_back(QStringLiteral("L%1.json").arg(i),
                           recordOf(serverSettings(QStringLiteral("L%1").arg(i), living.last())));
    }
    // Deleted on another computer after it was listed here.
    files.emplace_back("Z-S1.json", recordOf(deletedSettings("S1", 1700000100)));
    TestSupport::writeFiles(folder, files);
    Computer computer("mirror-living-beyond-computer", folder);
    // Its time is 100 seconds before that of the deletion mark, so the mark wins and "Listed" must
    // be missing from the expected names.
    computer.servers.addServerWithSettings(serverSettings("S1", "Listed"));
    computer.cloud.checkCredentials();
    ASSERT_TRUE(computer.lists(living));

    // An edit of one of them, elsewhere, reaches this computer too.
    TestSupport::writeFiles(folder, {{"L7.json", recordOf(serverSettings("L7", "Renamed", 1700000200))}});
    living.replace(7, "Renamed");
    // "Renamed" sorts behind the names that begin with "Living", so the expected list is sorted
    // again to match the order of the connections.
    living.sort();
    EXPECT_TRUE(computer.lists(living));
}

// The time of the last update decides, not the order in which files are written. A computer that
// finds an older version in the folder writes its own newer one back, and this must come to rest
// once both agree.
TEST(CloudMirror, TheNewestEditOfAServerEndsUpInItsRecordAndOnEveryComputerAndThenNothingIsWritten) {
    const QString folder = TestSupport::freshFolder("mirror-newest-wins");
    // An edit that a close gave up: the settings hold it, the record does not.
    TestSupport::writeFiles(folder, {{"S1.json", recordOf(serverSettings("S1", "Before", 1700000000))}});
    Computer first("mirror-newest-first", folder);
    first.servers.addServerWithSettings(serverSettings("S1", "Edited", 1700000050));
    first.cloud.checkCredentials();
    // The settings are 50 seconds newer than the record, so the sync must upload them instead of
    // merging the old name.
    ASSERT_TRUE(waitUntil([&] { return nameIn(folder, "S1") == "Edited"; }));

    Computer second("mirror-newest-second", folder);
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Edited"}));
    first.edit(serverSettings("S1", "First", 1700000100));
    ASSERT_TRUE(second.lists({"First"}));
    second.edit(serverSettings("S1", "Second", 1700000200));
    // The first computer's write, slowed by its network folder, lands after the second's.
    TestSupport::writeFiles(folder, {{"S1.json", recordOf(serverSettings("S1", "First", 1700000100))}});

    // The three places are checked together, since the lists may already agree while the folder
    // still holds the older write, or the other way round.
    ASSERT_TRUE(waitUntil([&] {
        return nameIn(folder, "S1") == "Second" && first.names() == QStringList{"Second"} &&
               second.names() == QStringList{"Second"};
    }));
    // Agreed: neither writes again.
    const QDateTime written = QFileInfo(folder + "/S1.json").lastModified();
    // If the two computers kept answering each other's writes, the file's time would change during
    // this pause.
    TestSupport::spin(1000);
    EXPECT_EQ(QFileInfo(folder + "/S1.json").lastModified(), written);
    EXPECT_EQ(recordsIn(folder).size(), 1);
}

struct DeletionCase {
    const char* name;
    // The first letter of the two file names decides which record comes first in the order by
    // name.
    QString markedFile;
    QString copyFile;
};

// Duplicates of one server can disagree, one marked and one not. The newer time must win in
// whichever order they are read; a merge that followed the order could add the server again from
// the older copy.
TEST(CloudMirror, ANewerDeletionOfAServerWinsOverAnOlderCopyOfItsRecordWhateverTheirOrder) {
    const std::vector<DeletionCase> cases{
        {"marked first", "A-marked.json", "B-copy.json"},
        {"marked last", "B-marked.json", "A-copy.json"},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder =
            TestSupport::freshFolder(QString("mirror-deletion-%1").arg(c.name).replace(' ', '-'));
        // Two computers uploaded the server; a third deleted it since.
        TestSupport::writeFiles(folder, {{c.markedFile, recordOf(deletedSettings("S1", 1700000100))},
                                         {c.copyFile, recordOf(serverSettings("S1", "Alpha", 1700000000))},
                                         {"C-other.json", recordOf(serverSettings("S2", "Beta"))}});
        Computer listing(QString("mirror-deletion-listing-%1").arg(c.name).replace(' ', '-'), folder);
        listing.servers.addServerWithSettings(serverSettings("S1", "Alpha", 1700000000));
        listing.cloud.checkCredentials();
        // Two things are awaited: the server has left the list, and the older copy has been marked
        // too. As long as one copy stays unmarked, it could be taken for a living server.
        ASSERT_TRUE(waitUntil([&] {
            const QList<CloudRecord> records = recordsOf(folder, "S1");
            return listing.names() == QStringList{"Beta"} &&
                   std::all_of(records.begin(), records.end(), [](const CloudRecord& record) {
                       return record.objectForKey("deleted").toInt() == 1;
                   });
        }));

        // A computer that never listed it: the records of one turn come in one slice.
        Computer fresh(QString("mirror-deletion-fresh-%1").arg(c.name).replace(' ', '-'), folder);
        fresh.cloud.checkCredentials();
        // S2 in the map shows that this computer's merge has run, so the absence of Alpha is a
        // result and not just an early look.
        ASSERT_TRUE(waitUntil([&] { return fresh.cloud.recordMap().contains("S2"); }));
        EXPECT_EQ(fresh.names(), QStringList{"Beta"});
        EXPECT_EQ(listing.names(), QStringList{"Beta"});
    }
}

// When the settings are newer than the record, the mirror tries to write. If that write cannot
// succeed, the difference stays, and a mirror that tried again whenever it noticed it would be
// busy without end.
TEST(CloudMirror, ARecordThatCannotBeBroughtUpToDateIsNotTriedAgainAtEveryTurn) {
    const QString folder = TestSupport::freshFolder("mirror-unwritable");
    // A record file as large as one is read, of a server behind this computer: with the longer name of the
    // settings it would take more than a record file holds, and no write of it can succeed.
    CloudRecord behind("Server", "S1");
    ServerRecord::writeSettings(behind, serverSettings("S1", "Old"));
    behind.setObject("S1", "uuid");
    // The empty field is added before measuring, so that its key and quotation marks are already
    // part of the size.
    behind.setObject(QString(), "notes");
    const qsizetype room =
        CloudFolder::maximumRecordFileSize - 1 - behind.toJson(QJsonDocument::Compact).size();
    // Each x takes one byte, so the file ends up one byte below the limit and can still be read.
    // "Alpha" is two characters longer than "Old", so the name alone already takes the record to
    // one byte above the limit.
    behind.setObject(QString(room, 'x'), "notes");
    TestSupport::writeFiles(folder, {{"S1.json", behind.toJson(QJsonDocument::Compact)}});
    CountingDatabase database(folder, 20ms, &ServerRecord::summary);
    Computer computer("mirror-unwritable-computer", folder, &database);
    computer.servers.addServerWithSettings(serverSettings("S1", "Alpha", 1700000100));

    computer.cloud.checkCredentials();
    // The counter rises when the completion has run, here after a failed attempt, so the pause
    // that follows begins after the first try is over.
    ASSERT_TRUE(waitUntil([&] { return database.modified == 1; }));
    TestSupport::spin(500);
    // Compares the attempts asked for and not the completed ones, so a second try that is still
    // under way would be noticed as well.
    EXPECT_EQ(database.modifications, 1);
    EXPECT_EQ(nameIn(folder, "S1"), "Old");
    // The failure leaves both sides as they were: the old name in the folder and the newer one in
    // the list.
    EXPECT_EQ(computer.names(), QStringList{"Alpha"});
}
} // namespace
