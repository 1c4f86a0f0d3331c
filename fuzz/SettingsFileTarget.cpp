// The settings file, as a user or an older version may have left it: read at start, the saved servers
// made from it, the preferred languages taken from it, and a change saved over what it held and read back
// equal.
#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "SettingsRoundTrip.h"
#include "connection/ServerManagerCore.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

namespace {

// Every key the file holds, read as each kind of value.
void readEveryKey(const UserDefaults& defaults) {
    for (const QString& key : QStringList{"uuid", "servers", "deletedServers", "sort order", "iCloud Sync",
                                          "servers-cache", "NSLanguages", "selected-servers"}) {
        defaults.stringForKey(key);
        defaults.arrayForKey(key);
        defaults.dictionaryForKey(key);
        defaults.boolForKey(key);
        defaults.integerForKey(key);
        defaults.doubleForKey(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::ensureApplication();
    const QString folder = FuzzEnvironment::temporaryFolder() + "/settings-file";
    QDir(folder).removeRecursively();
    for (const char* localization : {"en.lproj", "de.lproj", "pt-BR.lproj"})
        QDir().mkpath(folder + "/resources/" + localization);
    QFile file(folder + "/defaults.json");
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    {
        UserDefaults defaults(file.fileName());
        readEveryKey(defaults);
        Translations(folder + "/resources", defaults).language();
        ServerManagerCore servers(defaults);
        servers.loadServers();
        servers.addServerWithSettings({{"uuid", "7A6E1D2C-0000-4000-8000-0000000000AD"},
                                       {"name", "Added"},
                                       {"address", "::1"},
                                       {"port", 5109},
                                       {"lastupdate", 2000.0}});
        checkSettingsRoundTrip(defaults);
    }
    FuzzEnvironment::settle();
    return 0;
}
