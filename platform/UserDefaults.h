#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// The program's settings: registered defaults under a persisted domain of nested maps, lists, texts,
// numbers and booleans. The changes of one turn of the event loop are saved together when it turns, on a
// worker thread, atomically (a temporary file renamed over the old one); what is pending is written when
// the application quits and when the object goes. A file whose content is no settings (damaged, or larger
// than any settings file) is kept aside and reported; one that cannot be opened or read is left as it is,
// and nothing is saved over it while the program runs. Settings that the next start would not read back (too
// large, nested too deep) are not written: that save fails. A save that fails is tried again after a pause
// that doubles up to a minute, and said once until a save succeeds; one that fails at the end, when no save
// follows, is said to lose the changes. A damaged file set aside never takes the place of one set aside
// before.
class UserDefaults {
public:
    // Far above what years of use write (a few hundred KiB), and low enough that the settings it holds (about
    // twenty times its size in memory) cannot crowd the program out; a larger file is set aside unread.
    static constexpr qint64 maximumFileSize = 8 * 1024 * 1024;

    // The user's settings file in the configuration folder.
    static UserDefaults& standardUserDefaults();
    static QString standardFilePath();

    // The first pause after a failed save; each failure after it doubles the pause, up to a minute.
    explicit UserDefaults(const QString& filePath,
                          std::chrono::milliseconds firstRetryDelay = std::chrono::seconds(1));
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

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
    // False when the file could not be opened or read, or could not be set aside after a failed read:
    // nothing is saved over it then.
    bool canSave() const { return m_canSave; }
    // Waits for a save under way, then writes what is still pending; false when that write failed, and a
    // later save tries again.
    bool flush();

private:
    // What becomes of the changes that a save failed to write.
    enum class AfterFailure { SavedLater, Lost };

    void load();
    void keepDamagedFile(const QString& reason);
    void changed();
    // Starts the timer of the next save, when one is pending: at the next turn, or after the pause while
    // saves fail.
    void scheduleSave();
    void startSave();
    // Waits for the save under way and takes its result.
    void finishSave(AfterFailure afterFailure);
    // Takes a save's result and says what changed in how saves go.
    void saveFinished(const QString& error, AfterFailure afterFailure);
    bool writePending(AfterFailure afterFailure);
    // The reason, or empty when the settings were written.
    QString write(const QVariantMap& settings) const;

    QString m_filePath;
    QVariantMap m_registered;
    QVariantMap m_persisted;
    bool m_canSave = true;
    quint64 m_revision = 0;
    // Set by a change, cleared when a save takes the settings; set again when that save fails.
    bool m_savePending = false;
    QTimer m_saveTimer;
    const std::chrono::milliseconds m_firstRetryDelay;
    std::chrono::milliseconds m_retryDelay;
    // Why the saves fail, since the last that succeeded, and what that was said to do to the changes; empty
    // while they succeed.
    QString m_failure;
    AfterFailure m_failureSaidAs = AfterFailure::SavedLater;
    // The save on a worker thread, until its result is taken; how many were started; how the last went.
    std::thread m_saving;
    quint64 m_saves = 0;
    QString m_savingError;
};
