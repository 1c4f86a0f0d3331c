/*
 * Collects the key and table of each text looked up during the test run, then looks them up again
 * in German and fails if any comes back empty. Lookups made while a MadeUpKeys lives are left out.
 */
#include "GermanEntriesCheck.h"

#include "platform/Translations.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QStringList>

void GermanEntriesCheck::SetUp() {
    Translations::setLookupObserver([this](const QString& key, const QString& table) {
        if (m_madeUp == 0)
            m_lookedUp.insert({key, table});
    });
}

void GermanEntriesCheck::TearDown() {
    // Unset first: the lookups below must not add to the set while the loop walks through it, and
    // the observer must not outlive this object, which it captured.
    Translations::setLookupObserver({});
    if (!QFile::exists(QStringLiteral(":/de.lproj/Localizable.strings")))
        return;
    // Only registered, so nothing is written.
    UserDefaults defaults(QDir::temp().filePath(QStringLiteral("orvix-german-entries/defaults.json")));
    defaults.registerDefaults({{QStringLiteral("NSLanguages"), QStringList{QStringLiteral("de")}}});
    Translations german(QStringLiteral(":"), defaults);
    const QString menuTable = QString::fromLatin1(Translations::menuTable);
    QStringList missing;
    for (const auto& [key, table] : m_lookedUp) {
        // Other tables are the libraries' own, with their own texts as fallbacks.
        if (!table.isNull() && table != menuTable)
            continue;
        if (german.localizedString(key, table).isEmpty())
            missing.append(QStringLiteral("\"%1\"%2").arg(key, table.isNull() ? QString() : " in " + table));
    }
    // A QSet has no fixed order; sorting keeps the message the same between runs.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "looked up without a German entry: "
                                   << missing.join(QStringLiteral(", ")).toStdString();
}
