#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class UserDefaults;

// The one lookup of every text that the program shows. The language is chosen from the localisations among
// the resources ("<language>.lproj" folders, listed once) and the user default "NSLanguages" (the system's
// languages when it is absent), and chosen again only when the user defaults change. Strings tables are
// read on first use and kept; the menu table comes from "MainMenuTranslations.plist". Main thread only.
class Translations {
public:
    // Over the program's compiled-in resources and the standard user defaults.
    static Translations& sharedTranslations();
    // The table that localizedString() reads for this name is the menu table.
    static constexpr const char* menuTable = "MENU";

    Translations(const QString& resourceFolder, const UserDefaults& defaults);

    // The translation of the key in the table ("Localizable" when the name is null), or a null text.
    QString localizedString(const QString& key, const QString& table);
    // Empty when no localisation suits the preferences.
    QString language();

    // Hears every key that the program looks up through translatedString() and menuString(), with its
    // table (null for the default one), so that a check can find keys that lack a translation.
    using LookupObserver = std::function<void(const QString& key, const QString& table)>;
    static void setLookupObserver(LookupObserver observer);

    // The first of the available localisations that suits the preferred languages, in their order, or an
    // empty text. "de-AT" and "de_AT" both take "de"; "pt" takes "pt-BR".
    static QString preferredLocalization(const QStringList& available, const QStringList& preferences);

private:
    QString menuString(const QString& key, const QString& language);
    QString tableString(const QString& key, const QString& table, const QString& language);
    QString resourcePath(const QString& name) const;

    QString m_resourceFolder;
    const UserDefaults& m_defaults;
    std::optional<QStringList> m_localizations;
    QString m_language;
    // The defaults' revision the language was chosen at.
    std::optional<quint64> m_languageRevision;
    QHash<QString, QHash<QString, QString>> m_translations;
    std::optional<QHash<QString, QString>> m_translationsMenu;
};

// The translation of the key; when it is missing or empty, the fallback unless that is null, else the key.
QString translatedString(const QString& key, const QString& fallback = {}, const QString& table = {});
// The translation of a menu title; the title itself when it is missing or empty.
QString menuString(const QString& key);
