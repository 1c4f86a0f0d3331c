#include "TestSupport.h"
#include "connection/OrvixCloudManager.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "connection/SettingsValue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

QVariantMap serverSettings(const QString& uuid, const QString& name, double lastupdate = 1700000000) {
    return {{"uuid", uuid},   {"name", name},        {"address", name.toLower() + ".example"},
            {"port", "5109"}, {"ssl_bypass", false}, {"lastupdate", QString::number(lastupdate, 'f', 3)}};
}

// One computer: its settings, its server list and its mirror, over the cloud folder that all share.
struct Computer {
    Computer(const QString& name, const QString& cloudFolder, CloudDatabase* database = nullptr)
        : defaults(TestSupport::freshFolder(name) + "/defaults.json")
        , servers(defaults)
        , ownDatabase(cloudFolder, 20ms)
        , database(database ? *database : ownDatabase)
        , cloud(servers, defaults, this->database, notifications) {
        defaults.setObject(true, "iCloud Sync");
        // What the application does with every push.
        QObject::connect(&this->database, &CloudDatabase::notificationReceived,
                         [this](const CloudNotification& push) { cloud.processNotification(push, nullptr); });
    }

    // What the server editor does.
    void add(const QVariantMap& settings) {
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

    QStringList names() const {
        QStringList names;
        for (const ServerCore* server : servers.connections())
            names.append(server->name());
        return names;
    }
    bool lists(const QStringList& expected) const {
        return waitUntil([&] { return names() == expected; });
    }

    UserDefaults defaults;
    NotificationCenter notifications;
    ServerManagerCore servers;
    CloudDatabase ownDatabase;
    CloudDatabase& database;
    OrvixCloudManager cloud;
};

QList<CloudRecord> recordsIn(const QString& folder) {
    CloudDatabase reader(folder);
    std::optional<QList<CloudRecord>> records;
    reader.performQuery(CloudQuery::all("Server"),
                        [&](const QList<CloudRecord>& found, const CloudError&) { records = found; });
    EXPECT_TRUE(waitUntil([&] { return records.has_value(); }));
    return records.value_or(QList<CloudRecord>());
}

QList<CloudRecord> recordsOf(const QString& folder, const QString& uuid) {
    QList<CloudRecord> records = recordsIn(folder);
    records.removeIf(
        [&](const CloudRecord& record) { return record.objectForKey("uuid").toString() != uuid; });
    return records;
}

TEST(CloudMirror, AddsEditsAndDeletesOnOneComputerAppearOnTheOther) {
    const QString folder = TestSupport::freshFolder("mirror-shared");
    TestSupport::writeFiles(folder, {{"DAMAGED.json", "{\"recordType\": \"Server\""}});
    Computer first("mirror-first", folder);
    Computer second("mirror-second", folder);
    first.servers.addServerWithSettings(serverSettings("S1", "Alpha"));
    second.servers.addServerWithSettings(serverSettings("S2", "Beta"));

    first.cloud.checkCredentials();
    ASSERT_TRUE(waitUntil([&] { return recordsIn(folder).size() == 1; }));
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha", "Beta"}));
    ASSERT_TRUE(first.lists({"Alpha", "Beta"})) << "the upload of the second reaches the first by a push";
    EXPECT_EQ(recordsOf(folder, "S1").size(), 1) << "a server merged from the cloud is not uploaded again";
    EXPECT_EQ(second.servers.serverWithUUID("S1")->address(), "alpha.example");

    first.add(serverSettings("S3", "Gamma"));
    EXPECT_TRUE(second.lists({"Alpha", "Beta", "Gamma"}));

    first.edit(serverSettings("S1", "Aleph", 1700000100));
    EXPECT_TRUE(second.lists({"Aleph", "Beta", "Gamma"}));
    QStringList storedNames;
    for (const QVariant& stored : second.defaults.arrayForKey("servers"))
        storedNames.append(stored.toMap().value("name").toString());
    EXPECT_EQ(storedNames, QStringList({"Beta", "Aleph", "Gamma"}))
        << "changes are saved with the server list";

    second.remove("S2");
    EXPECT_TRUE(first.lists({"Aleph", "Gamma"}));
    const QList<CloudRecord> deleted = recordsOf(folder, "S2");
    ASSERT_EQ(deleted.size(), 1) << "records are marked, never removed";
    EXPECT_EQ(deleted[0].objectForKey("deleted").toInt(), 1);
    EXPECT_GT(deleted[0].objectForKey("lastupdate").toDouble(), QDateTime::currentSecsSinceEpoch() - 60);
    EXPECT_TRUE(QFile::exists(folder + "/DAMAGED.json"));
}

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
    ASSERT_EQ(recordsOf(folder, "S1").value(0).objectForKey("deleted").toInt(), 0);

    // Switching the mirror on takes effect at once.
    second.defaults.setObject(true, "iCloud Sync");
    second.notifications.postNotificationName(OrvixCloudManager::settingsChangedNotification);
    ASSERT_TRUE(
        waitUntil([&] { return recordsOf(folder, "S1").value(0).objectForKey("deleted").toInt() == 1; }));
    EXPECT_TRUE(first.lists({"Beta"}));
    TestSupport::spin(100);
    EXPECT_EQ(second.names(), QStringList{"Beta"});
}

TEST(CloudMirror, EveryRecordOfADeletedServerIsMarked) {
    const QString folder = TestSupport::freshFolder("mirror-duplicates");
    Computer first("mirror-duplicates-first", folder);
    Computer second("mirror-duplicates-second", folder);
    // Two computers uploaded the same server before either saw the other's record.
    first.cloud.addServerWithSettings(serverSettings("S1", "Alpha"));
    first.cloud.addServerWithSettings(serverSettings("S1", "Alpha"));
    first.cloud.checkCredentials();
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha"}));
    ASSERT_TRUE(first.lists({"Alpha"}));

    first.remove("S1");
    ASSERT_TRUE(waitUntil([&] {
        const QList<CloudRecord> records = recordsOf(folder, "S1");
        return records.size() == 2 &&
               std::all_of(records.begin(), records.end(), [](const CloudRecord& record) {
                   return record.objectForKey("deleted").toInt() == 1;
               });
    }));
    EXPECT_TRUE(second.lists({}));
    second.cloud.checkCredentials();
    TestSupport::spin(100);
    EXPECT_TRUE(second.names().isEmpty()) << "no unmarked record brings the server back";
}

TEST(CloudMirror, RecordMapKnowsTheRecordOfEachServerMergedOrUploaded) {
    const QString folder = TestSupport::freshFolder("mirror-record-map");
    Computer first("mirror-map-first", folder);
    Computer second("mirror-map-second", folder);
    EXPECT_TRUE(first.cloud.enabled);
    first.add(serverSettings("S1", "Alpha"));
    ASSERT_TRUE(waitUntil([&] { return first.cloud.recordMap().contains("S1"); }));
    const QString recordName = recordsOf(folder, "S1").value(0).recordName();
    EXPECT_FALSE(recordName.isEmpty());
    EXPECT_EQ(first.cloud.recordMap(), (QHash<QString, QString>{{"S1", recordName}}));

    // Merged on the other computer; a record of a server deleted there is not mapped.
    second.defaults.setObject(QStringList{"S9"}, "deletedServers");
    CloudRecord deletedThere("Server", "deleted-there");
    deletedThere.setObject("S9", "uuid");
    deletedThere.setObject(1, "deleted");
    second.cloud.processExistingRecords({deletedThere});
    second.cloud.checkCredentials();
    ASSERT_TRUE(second.lists({"Alpha"}));
    EXPECT_EQ(second.cloud.recordMap(), (QHash<QString, QString>{{"S1", recordName}}));
}

TEST(CloudMirror, RecordsAndCallsThatChangeNothing) {
    const QString folder = TestSupport::freshFolder("mirror-nothing");
    Computer computer("mirror-nothing-computer", folder);
    computer.servers.addServerWithSettings(serverSettings("S1", "Alpha"));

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
    QVariantMap takeover = serverSettings("bonjour-Lab", "Renamed", 1800000000);
    takeover.insert("ssl_bypass", true);
    QList<CloudRecord> bonjourRecords;
    for (const QVariantMap& settings :
         {takeover, serverSettings("bonjour-Other", "Other"), serverSettings("bonjour-Lab", "Gone")}) {
        CloudRecord& record = bonjourRecords.emplace_back("Server");
        for (auto field = settings.begin(); field != settings.end(); ++field)
            record.setObject(field.value(), field.key());
    }
    bonjourRecords.last().setObject(1, "deleted");
    for (const CloudRecord& record : bonjourRecords)
        computer.cloud.processExistingRecords({record});
    EXPECT_EQ(computer.names(), QStringList({"Alpha", "Lab Mac"}));
    const ServerCore* lab = computer.servers.serverWithUUID("bonjour-Lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_FALSE(lab->sslBypass());
    EXPECT_EQ(lab->type(), ServerCore::Bonjour);
    EXPECT_EQ(computer.defaults.arrayForKey("servers").size(), 1);
    EXPECT_TRUE(computer.defaults.arrayForKey("deletedServers").isEmpty());

    // An edit of a server that has no record yet creates none.
    computer.edit(serverSettings("S1", "Aleph", 1700000100));
    TestSupport::spin(100);
    EXPECT_TRUE(recordsIn(folder).isEmpty());

    bool completed = false;
    CloudNotification databasePush;
    databasePush.notificationType = CloudNotification::Database;
    computer.cloud.processNotification(databasePush, [&] { completed = true; });
    TestSupport::spin(100);
    EXPECT_FALSE(completed) << "a push of another kind is not a query push";
}

TEST(CloudMirror, ALongListIsMergedASliceAtEachTurnUntilTheMirrorIsSwitchedOff) {
    Computer computer("mirror-sliced", TestSupport::freshFolder("mirror-sliced-cloud"));
    QList<CloudRecord> records;
    const int count = 3 * OrvixCloudManager::mergeSliceSize + 1;
    for (int i = 0; i < count; ++i) {
        const QString uuid = QStringLiteral("S%1").arg(i, 3, 10, QChar('0'));
        CloudRecord& record = records.emplace_back("Server");
        const QVariantMap settings = serverSettings(uuid, "Server " + uuid);
        for (auto field = settings.begin(); field != settings.end(); ++field)
            record.setObject(field.value(), field.key());
    }

    computer.cloud.processExistingRecords(records);
    EXPECT_EQ(computer.servers.connections().size(), OrvixCloudManager::mergeSliceSize);
    computer.defaults.setObject(false, "iCloud Sync");
    TestSupport::spin(100);
    EXPECT_EQ(computer.servers.connections().size(), OrvixCloudManager::mergeSliceSize);

    computer.defaults.setObject(true, "iCloud Sync");
    computer.cloud.processExistingRecords(records);
    ASSERT_TRUE(waitUntil([&] { return computer.servers.connections().size() == count; }));
    EXPECT_EQ(computer.defaults.arrayForKey("servers").size(), count);
}

// Texts of characters that take six bytes each in a settings file, as long as a record file allows.
QString controlText(int length, int seed) {
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(1 + (seed + i) % 31));
    return text;
}

TEST(CloudMirror, LongTextsOfRecordsAreCutAndTheLargestListFitsInASettingsFileThatIsReadBack) {
    Computer computer("mirror-long-texts", TestSupport::freshFolder("mirror-long-texts-cloud"));
    const qsizetype kept = SettingsValue::maximumTextLength;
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
                                           record("U-long-address", QString(kept + 1, 'a'), "name")});
    TestSupport::spin(50);
    EXPECT_TRUE(computer.servers.connections().isEmpty());

    // As many records as the cloud folder merges, every text as long and as costly as it may be: the list
    // and the models the agents report fit in a file that the next start reads.
    QList<CloudRecord> records;
    for (int i = 0; i < CloudFolder::maximumRecordCount; ++i) {
        records.append(record(controlText(int(kept) - 5, i) + QString::number(i).rightJustified(5, '0'),
                              controlText(int(kept), i), controlText(int(kept) + 20, i)));
        ASSERT_LE(records.last().toJson().size(), CloudFolder::maximumRecordFileSize);
    }
    computer.cloud.processExistingRecords(records);
    ASSERT_TRUE(waitUntil([&] { return computer.servers.connections().size() == records.size(); }));
    for (const QVariant& entry : computer.defaults.arrayForKey("servers"))
        EXPECT_EQ(entry.toMap().value("name").toString().size(), kept);
    for (ServerCore* server : computer.servers.connections())
        server->setPreference(controlText(int(kept), 7), "model");
    ASSERT_TRUE(computer.defaults.flush());

    const QString path = computer.defaults.filePath();
    EXPECT_LE(QFileInfo(path).size(), UserDefaults::maximumFileSize);
    const UserDefaults reread(path);
    EXPECT_EQ(reread.arrayForKey("servers").size(), records.size());
    EXPECT_EQ(reread.dictionaryForKey("servers-cache").size(), records.size());
}

// A record as a file of the cloud folder holds it: the fields given as JSON, as another computer, a sync
// tool or a slip may have written them.
CloudRecord recordFromFile(const QString& name, const QByteArray& fields) {
    QString error;
    const CloudRecord record =
        CloudRecord::fromJson("{\"recordType\": \"Server\", \"fields\": " + fields + "}", name, &error);
    EXPECT_FALSE(record.isNull()) << error.toStdString();
    return record;
}

QVariantMap storedSettings(const UserDefaults& defaults, const QString& uuid) {
    for (const QVariant& entry : defaults.arrayForKey("servers"))
        if (entry.toMap().value("uuid") == uuid)
            return entry.toMap();
    return {};
}

struct FieldKindCase {
    QByteArray fields;
    // What the server list keeps of the record besides "uuid" and "synced"; nothing when it is left out.
    std::optional<QVariantMap> taken;
};

TEST(CloudMirror, AFieldOfAnotherKindIsNotTakenAndARecordWithoutAUsableIdentityIsLeftOut) {
    Computer computer("mirror-field-kinds", TestSupport::freshFolder("mirror-field-kinds-cloud"));
    const std::vector<FieldKindCase> cases{
        {R"({"uuid": "U1", "name": "One", "port": 5109, "lastupdate": 1700000000.5, "ssl_bypass": true,
             "address": "one.example"})",
         QVariantMap{{"name", "One"},
                     {"port", qint64(5109)},
                     {"lastupdate", 1700000000.5},
                     {"ssl_bypass", true},
                     {"address", "one.example"}}},
        {R"({"uuid": "U2", "name": "Two", "port": [[[5109]]], "lastupdate": "1700000000", "ssl_bypass": 1})",
         QVariantMap{{"name", "Two"}}},
        {R"({"uuid": "U3", "name": 42, "port": 5109.5, "lastupdate": -1, "ssl_bypass": "yes",
             "address": "three.example"})",
         QVariantMap{{"address", "three.example"}}},
        {R"({"uuid": "U4", "name": ["Four"], "port": 70000, "lastupdate": 1e300, "ssl_bypass": {"on": true}})",
         QVariantMap{}},
        {R"({"uuid": "U5", "port": -1, "lastupdate": 0, "deleted": "1"})", QVariantMap{{"lastupdate", 0.0}}},
        {R"({"uuid": 6, "name": "Six"})", std::nullopt},
        {R"({"uuid": ["U7"], "name": "Seven"})", std::nullopt},
        {R"({"uuid": "U8", "name": "Eight", "address": {"host": "eight.example"}})", std::nullopt},
        {R"({"uuid": "U9", "name": "Nine", "address": 9})", std::nullopt},
    };
    testing::internal::CaptureStdout();
    for (const FieldKindCase& c : cases) {
        const CloudRecord record = recordFromFile("R", c.fields);
        computer.cloud.processExistingRecords({record});
        const QString uuid = record.objectForKey("uuid").toString();
        QVariantMap stored = storedSettings(computer.defaults, uuid);
        SCOPED_TRACE(c.fields.toStdString());
        if (!c.taken) {
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        EXPECT_EQ(stored.take("synced"), 1);
        EXPECT_EQ(stored.take("uuid"), uuid);
        EXPECT_EQ(stored, *c.taken);
        for (auto field = c.taken->begin(); field != c.taken->end(); ++field)
            EXPECT_EQ(stored.value(field.key()).typeId(), field.value().typeId())
                << field.key().toStdString();
    }
    const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(computer.servers.connections().size(), 5);
    EXPECT_EQ(log.count("that is no"), 1) << "said once: " << log.toStdString();
    EXPECT_TRUE(log.contains("holds a 'port' that is no port number: the field is not taken"))
        << log.toStdString();
}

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
    void accountStatus(AccountStatusCompletion completion) override {
        ++calls;
        CloudDatabase::accountStatus(std::move(completion));
    }
    void saveSubscription(const CloudQuerySubscription& subscription, ErrorCompletion completion) override {
        ++calls;
        CloudDatabase::saveSubscription(subscription, std::move(completion));
    }
    void performQuery(const CloudQuery& query, QueryCompletion completion) override {
        ++calls;
        CloudDatabase::performQuery(query, std::move(completion));
    }
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override {
        ++calls;
        CloudDatabase::saveRecord(record, std::move(completion));
    }
    void fetchRecord(const QString& recordName, RecordCompletion completion) override {
        ++calls;
        CloudDatabase::fetchRecord(recordName, std::move(completion));
    }
    int calls = 0;
};

TEST(CloudMirror, WithSyncOffNoOperationCallsTheDatabase) {
    const QString folder = TestSupport::freshFolder("mirror-off");
    Computer first("mirror-off-first", folder);
    first.add(serverSettings("S1", "Alpha"));
    first.cloud.checkCredentials();
    ASSERT_TRUE(waitUntil([&] { return recordsIn(folder).size() == 1; }));
    const QList<CloudRecord> records = recordsIn(folder);

    CountingDatabase database(folder, 20ms);
    Computer second("mirror-off-second", folder, &database);
    second.servers.addServerWithSettings(serverSettings("S2", "Beta"));
    second.defaults.setObject(false, "iCloud Sync");
    bool completed = false;
    second.cloud.checkCredentials();
    second.notifications.postNotificationName(OrvixCloudManager::accountChangedNotification);
    second.cloud.processNotification({CloudNotification::Query, CloudNotification::RecordCreated,
                                      "Server-changes", records[0].recordName()},
                                     [&] { completed = true; });
    second.add(serverSettings("S3", "Gamma"));
    second.edit(serverSettings("S2", "Bet", 1700000100));
    second.remove("S2");
    second.cloud.processExistingRecords(records);
    second.cloud.performInitialSync(records);
    TestSupport::spin(100);
    EXPECT_EQ(database.calls, 0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(second.names(), QStringList{"Gamma"});
    EXPECT_EQ(recordsIn(folder).size(), 1);
}

} // namespace
