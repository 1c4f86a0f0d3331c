/*
 * Finds the user's language among the localization folders and looks texts up in its property
 * lists. The free functions at the end tell the observer of each lookup, ask the shared object,
 * and fall back to the caller's text or the key when the answer is empty. Each lookup first
 * settles the language, which is worked out again only when the revision of the user defaults has
 * changed. The folder list, the menu texts and the string tables are loaded when first needed and
 * then kept in the object.
 */
#include "platform/Translations.h"

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString applicationNamePlaceholder = QStringLiteral("APPLICATIONNAME");
const QString applicationName = QStringLiteral("Orvix View");

QString withApplicationName(QString text) {
    return text.replace(applicationNamePlaceholder, applicationName);
}

// Makes tags comparable whatever their spelling: pt_BR and pt-br both become pt-br.
QString normalisedLanguage(const QString& language) {
    return language.toLower().replace(u'_', u'-');
}

QString primaryLanguage(const QString& normalised) {
    return normalised.section(u'-', 0, 0);
}

// The user's own setting comes before the system's languages. It may be a single string, which
// becomes a list of one, or a list.
QStringList preferredLanguages(const UserDefaults& defaults) {
    const QVariant value = defaults.objectForKey("NSLanguages");
    if (!value.isValid())
        return QLocale::system().uiLanguages();
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    return value.toStringList();
}

// A value that is not a dictionary gives an empty map and so no texts; entries whose value is not
// a string are left out.
QHash<QString, QString> textsOf(const QVariant& dictionary) {
    QHash<QString, QString> texts;
    const QVariantMap map = dictionary.toMap();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        if (entry.value().typeId() == QMetaType::QString)
            texts.insert(entry.key(), entry.value().toString());
    }
    return texts;
}

// A static inside the function is made at its first use, so it is ready even for a lookup made
// while other statics are being initialised.
Translations::LookupObserver& lookupObserver() {
    static Translations::LookupObserver observer;
    return observer;
}

void observeLookup(const QString& key, const QString& table) {
    if (const Translations::LookupObserver& observer = lookupObserver())
        observer(key, table);
}

} // namespace

void Translations::setLookupObserver(LookupObserver observer) {
    lookupObserver() = std::move(observer);
}

Translations& Translations::sharedTranslations() {
    // The path ":" is the root of the resources built into the program.
    static Translations translations(":", UserDefaults::standardUserDefaults());
    return translations;
}

Translations::Translations(const QString& resourceFolder, const UserDefaults& defaults)
    : m_resourceFolder(resourceFolder)
    , m_defaults(defaults) {}

// Each preference is tried to the end before the next one, and the result keeps the spelling of
// the available list. The tag is shortened from the right until it matches: zh-Hant-TW is tried as
// zh-hant-tw, then as zh-hant, which matches an available zh_Hant.
QString Translations::preferredLocalization(const QStringList& available, const QStringList& preferences) {
    for (const QString& preference : preferences) {
        QString wanted = normalisedLanguage(preference);
        while (!wanted.isEmpty()) {
            for (const QString& localization : available) {
                if (normalisedLanguage(localization) == wanted)
                    return localization;
            }
            const qsizetype cut = wanted.lastIndexOf(u'-');
            wanted = cut > 0 ? wanted.left(cut) : QString();
        }
        // When no shortened form matches, any localization of the same primary language will do:
        // pt-BR finds neither pt-br nor pt, but takes pt-PT.
        const QString language = primaryLanguage(normalisedLanguage(preference));
        for (const QString& localization : available) {
            if (primaryLanguage(normalisedLanguage(localization)) == language)
                return localization;
        }
    }
    return {};
}

QString Translations::language() {
    if (m_languageRevision == m_defaults.revision())
        return m_language;
    if (!m_localizations) {
        QStringList& localizations = m_localizations.emplace();
        const QStringList folders = QDir(m_resourceFolder).entryList({"*.lproj"}, QDir::Dirs);
        // The suffix .lproj has six characters, so en.lproj gives en.
        for (const QString& folder : folders)
            localizations.append(folder.chopped(6));
    }
    m_language = preferredLocalization(*m_localizations, preferredLanguages(m_defaults));
    m_languageRevision = m_defaults.revision();
    return m_language;
}

QString Translations::localizedString(const QString& key, const QString& table) {
    const QString chosen = language();
    if (table == QLatin1String(menuTable))
        return menuString(key, chosen);
    return tableString(key, table, chosen);
}

QString Translations::menuString(const QString& key, const QString& language) {
    if (!language.isEmpty() && !m_translationsMenu) {
        QHash<QString, QString>& menu = m_translationsMenu.emplace();
        // One file holds the menu texts of all languages, in dictionaries keyed by folder name,
        // such as de.lproj.
        menu = textsOf(PropertyList::readFile(resourcePath("MainMenuTranslations.plist"))
                           .toMap()
                           .value(language + ".lproj"));
        // The keys are copied first because the loop inserts into the same hash. Each title with
        // the placeholder gets a second entry under the real application name, so a lookup
        // succeeds with either form.
        const QStringList titles = menu.keys();
        for (const QString& title : titles)
            menu.insert(withApplicationName(title), withApplicationName(menu.value(title)));
    }
    if (!m_translationsMenu || !m_translationsMenu->contains(key))
        return {};
    // The entry under the placeholder form still has its text as read from the file, so the name
    // is filled in here too.
    return withApplicationName(m_translationsMenu->value(key));
}

QString Translations::tableString(const QString& key, const QString& table, const QString& language) {
    const QString fileName = table.isNull() ? QStringLiteral("Localizable.strings") : table + ".strings";
    if (!m_translations.contains(fileName) && !language.isEmpty()) {
        const QString path = resourcePath(language + ".lproj/" + fileName);
        QHash<QString, QString> texts;
        if (QFileInfo(path).isFile())
            texts = textsOf(PropertyList::readFile(path));
        // Only a table with texts is kept; a missing or empty one is tried again at the next
        // lookup.
        if (!texts.isEmpty())
            m_translations.insert(fileName, texts);
    }
    const auto found = m_translations.constFind(fileName);
    if (found == m_translations.cend() || !found->contains(key))
        return {};
    return found->value(key);
}

QString Translations::resourcePath(const QString& name) const {
    return m_resourceFolder + "/" + name;
}

QString translatedString(const QString& key, const QString& fallback, const QString& table) {
    observeLookup(key, table);
    const QString translation = Translations::sharedTranslations().localizedString(key, table);
    if (!translation.isEmpty())
        return translation;
    // Only a null fallback gives way to the key; one that is empty but not null is returned as it
    // is.
    return fallback.isNull() ? key : fallback;
}

QString menuString(const QString& key) {
    observeLookup(key, QString::fromLatin1(Translations::menuTable));
    const QString translation =
        Translations::sharedTranslations().localizedString(key, Translations::menuTable);
    return translation.isEmpty() ? key : translation;
}
