// A record file of the cloud folder, as another computer may have written it, read by the cloud database
// and merged into a server list that holds one server and remembers the deletion of another; what it made
// of the settings is saved and read back equal.
#include "CloudServers.h"
#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "SettingsRoundTrip.h"
#include "connection/OrvixCloudManager.h"
#include "connection/ServerManagerCore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

namespace {

void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::ensureApplication();
    const QString folder = FuzzEnvironment::temporaryFolder() + "/cloud-record";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/records");
    writeFile(folder + "/records/8C5B2E10-0000-4000-8000-000000000001.json",
              QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        UserDefaults defaults(folder + "/settings.json");
        defaults.registerDefaults({{"uuid", "0F0F0F0F-0000-4000-8000-00000000C11E"},
                                   {"iCloud Sync", true},
                                   {"servers", QVariantList{QVariantMap{{"uuid", CloudServers::known},
                                                                        {"name", "Known"},
                                                                        {"address", "127.0.0.1"},
                                                                        {"port", 5109},
                                                                        {"lastupdate", 1000.0}}}},
                                   {"deletedServers", QStringList{CloudServers::deleted}}});
        ServerManagerCore servers(defaults);
        servers.loadServers();
        CloudDatabase database(folder + "/records", CloudDatabase::standardPushDelay, &ServerRecord::summary);
        NotificationCenter notifications;
        OrvixCloudManager mirror(servers, defaults, database, notifications);
        bool answered = false;
        database.performQuery(CloudQuery::current("Server", {CloudServers::known}),
                              [&](const QList<CloudRecord>& records, const CloudError&) {
                                  mirror.processExistingRecords(records);
                                  mirror.performInitialSync(records);
                                  answered = true;
                              });
        // The folder is read on a worker thread.
        while (!answered)
            FuzzEnvironment::settle();
        FuzzEnvironment::settle();
        checkSettingsRoundTrip(defaults);
    }
    FuzzEnvironment::settle();
    return 0;
}
