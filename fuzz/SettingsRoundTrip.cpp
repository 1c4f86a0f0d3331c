/*
 * Saves the settings, parses the file with Qt's own JSON reader, then loads it through a second
 * UserDefaults and compares the two key by key. A check that does not hold prints its reason and
 * aborts the process.
 */
#include "SettingsRoundTrip.h"

#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "settings round trip: %s\n", what);
    std::abort();
}

} // namespace

void checkSettingsRoundTrip(UserDefaults& defaults) {
    if (!defaults.canSave())
        return;
    require(defaults.flush(), "the settings could not be saved");
    QFile file(defaults.filePath());
    // Nothing was changed, nothing saved.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument saved = QJsonDocument::fromJson(file.readAll(), &error);
    // A JSON document may also have an array at its top level, so parsing without an error is not
    // enough.
    require(error.error == QJsonParseError::NoError && saved.isObject(),
            "the saved settings are no dictionary");
    const UserDefaults reread(defaults.filePath());
    require(QFile::exists(defaults.filePath()) && reread.canSave(),
            "read back, the saved settings were set aside");
    for (const QString& key : saved.object().keys())
        require(reread.objectForKey(key) == defaults.objectForKey(key), "a setting read back differs");
}
