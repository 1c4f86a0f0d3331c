#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The program's settings: registered defaults under a persisted domain of nested maps, lists, texts,
// numbers and booleans. Every write is saved at once and atomically; a file that cannot be read is kept
// aside and reported, never overwritten.
class UserDefaults {
public:
    // The user's settings file in the configuration folder.
    static UserDefaults& standardUserDefaults();
    static QString standardFilePath();

    explicit UserDefaults(const QString& filePath);

    void registerDefaults(const QVariantMap& defaults);

    // The persisted value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;

    // An invalid value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Grows with every change of a value, persisted or registered: a reader that derives something from the
    // settings derives it again only when this has moved.
    quint64 revision() const { return m_revision; }

    QString filePath() const { return m_filePath; }
    // False when the file could not be set aside after a failed read: nothing is saved then.
    bool canSave() const { return m_canSave; }

private:
    void load();
    void keepDamagedFile(const QString& reason);
    void save();

    QString m_filePath;
    QVariantMap m_registered;
    QVariantMap m_persisted;
    bool m_canSave = true;
    quint64 m_revision = 0;
};
