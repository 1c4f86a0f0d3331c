#include "platform/UserDefaults.h"

#include "platform/LenientNumbers.h"
#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

Q_LOGGING_CATEGORY(lcSettings, "orvix.settings")

namespace {

// The levels of dictionaries and lists that the reader takes, the outermost dictionary counted.
constexpr int maximumNesting = 1024;

// Whether the value, written as JSON, takes at most that many levels of dictionaries and lists.
bool nestsWithin(const QVariant& value, int levels) {
    const auto childrenWithin = [levels](const auto& children) {
        return levels > 0 && std::all_of(children.begin(), children.end(), [levels](const QVariant& child) {
                   return nestsWithin(child, levels - 1);
               });
    };
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return childrenWithin(value.toMap());
    case QMetaType::QVariantHash:
        return childrenWithin(value.toHash());
    case QMetaType::QVariantList:
        return childrenWithin(value.toList());
    case QMetaType::QStringList:
        return levels > 0;
    default:
        return true;
    }
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/orvix-view/defaults.json";
}

UserDefaults::UserDefaults(const QString& filePath, std::chrono::milliseconds firstRetryDelay)
    : m_filePath(filePath)
    , m_firstRetryDelay(firstRetryDelay)
    , m_retryDelay(firstRetryDelay) {
    load();
    m_saveTimer.setSingleShot(true);
    // A coarse timer may fire a twentieth early, and the pauses after failed saves are promised in full.
    m_saveTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { startSave(); });
    // The program quits when its last window closes: nothing pending may be left behind.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &m_saveTimer,
                         [this] { writePending(AfterFailure::Lost); });
}

UserDefaults::~UserDefaults() {
    writePending(AfterFailure::Lost);
}

void UserDefaults::load() {
    ProfileFile::removeLeftoversOf(m_filePath);
    const ProfileFile::Reading reading = ProfileFile::read(m_filePath, maximumFileSize);
    switch (reading.outcome) {
    case ProfileFile::Reading::Missing:
        return;
    case ProfileFile::Reading::Unreadable:
    case ProfileFile::Reading::NotPlain:
        // The user's servers may well be in it: it stays as it is, for the next start or for the user.
        m_canSave = false;
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The settings file %1 cannot be read (%2): the default settings "
                              "are used, and nothing is saved over the file while the program "
                              "runs.")
                   .arg(m_filePath, reading.error);
        return;
    case ProfileFile::Reading::TooLarge:
        keepDamagedFile(reading.error);
        return;
    case ProfileFile::Reading::Read:
        break;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reading.bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        keepDamagedFile(error.errorString());
        return;
    }
    if (!document.isObject()) {
        keepDamagedFile("the file does not hold a dictionary");
        return;
    }
    m_persisted = document.object().toVariantMap();
}

void UserDefaults::keepDamagedFile(const QString& reason) {
    const QString stem = m_filePath + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside;
    int error = EEXIST;
    // A name that is taken holds a copy set aside before, which must stay: the next name is tried.
    for (int copy = 1; copy <= 100 && error == EEXIST; ++copy) {
        aside = copy == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(copy);
        error = ProfileFile::renameWithoutReplacing(m_filePath, aside);
    }
    if (error == 0) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral(
                   "The settings file %1 could not be read (%2); it was kept as %3 and the default "
                   "settings are used.")
                   .arg(m_filePath, reason, aside);
    } else {
        m_canSave = false;
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The settings file %1 could not be read (%2) nor set aside (%3); the default "
                              "settings are used and no change will be saved.")
                   .arg(m_filePath, reason, qt_error_string(error));
    }
}

void UserDefaults::changed() {
    ++m_revision;
    m_savePending = true;
    scheduleSave();
}

void UserDefaults::scheduleSave() {
    // A timer that runs is not started again: changes at every turn would put the save off for ever.
    if (!m_savePending || m_saveTimer.isActive() || m_saving.joinable())
        return;
    if (m_failure.isEmpty()) {
        m_saveTimer.start(0);
        return;
    }
    // A disk that is full or a file that cannot be replaced stays so for a while: trying again at once would
    // only spin.
    m_saveTimer.start(m_retryDelay);
    m_retryDelay = std::min<std::chrono::milliseconds>(m_retryDelay * 2, std::chrono::minutes(1));
}

void UserDefaults::startSave() {
    if (!m_savePending || !m_canSave || m_saving.joinable())
        return;
    m_savePending = false;
    const quint64 save = ++m_saves;
    // The worker serialises a copy: later changes detach from it rather than race with it.
    m_saving = std::thread([this, save, settings = m_persisted] {
        m_savingError = write(settings);
        QMetaObject::invokeMethod(
            &m_saveTimer,
            [this, save] {
                // A flush may have taken this save's result already.
                if (save == m_saves)
                    finishSave(AfterFailure::SavedLater);
                scheduleSave();
            },
            Qt::QueuedConnection);
    });
}

void UserDefaults::finishSave(AfterFailure afterFailure) {
    if (!m_saving.joinable())
        return;
    m_saving.join();
    // At the end, what a save failed to write is written again at once, and that write says how it went.
    if (afterFailure == AfterFailure::Lost && !m_savingError.isEmpty()) {
        m_savePending = true;
        return;
    }
    saveFinished(m_savingError, afterFailure);
}

void UserDefaults::saveFinished(const QString& error, AfterFailure afterFailure) {
    if (error.isEmpty()) {
        if (!m_failure.isEmpty())
            qCInfo(lcSettings).noquote()
                << QStringLiteral("The settings are saved to %1 again.").arg(m_filePath);
        m_failure.clear();
        m_retryDelay = m_firstRetryDelay;
        return;
    }
    m_savePending = true;
    if (error != m_failure || afterFailure != m_failureSaidAs)
        qCWarning(lcSettings).noquote()
            << (afterFailure == AfterFailure::Lost
                    ? QStringLiteral(
                          "The settings could not be saved to %1 at the end (%2): the file in place "
                          "is kept, and the changes made since it was written are lost.")
                    : QStringLiteral(
                          "The settings cannot be saved to %1 (%2): the file in place is kept, and "
                          "the changes are saved once a save succeeds."))
                   .arg(m_filePath, error);
    m_failure = error;
    m_failureSaidAs = afterFailure;
}

bool UserDefaults::flush() {
    return writePending(AfterFailure::SavedLater);
}

bool UserDefaults::writePending(AfterFailure afterFailure) {
    finishSave(afterFailure);
    if (m_savePending && m_canSave) {
        m_savePending = false;
        saveFinished(write(m_persisted), afterFailure);
    }
    return !m_savePending;
}

QString UserDefaults::write(const QVariantMap& settings) const {
    // Deeper, the next start would set the file aside, and every setting with it.
    if (!nestsWithin(settings, maximumNesting))
        return QStringLiteral("the settings nest deeper than the %1 levels that are read back")
            .arg(maximumNesting);
    const QJsonDocument document(QJsonObject::fromVariantMap(settings));
    QByteArray bytes = document.toJson(QJsonDocument::Indented);
    // Indented, a file that was read may take a third more than it did; without, it takes less.
    if (bytes.size() > maximumFileSize)
        bytes = document.toJson(QJsonDocument::Compact);
    // A larger file would be set aside at the next start, and every setting with it.
    if (bytes.size() > maximumFileSize)
        return QStringLiteral("the settings take more than the %1 bytes that are read back")
            .arg(maximumFileSize);
    QString error;
    return ProfileFile::write(m_filePath, bytes, true, &error) ? QString() : error;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
    ++m_revision;
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    auto persisted = m_persisted.constFind(key);
    if (persisted != m_persisted.constEnd())
        return *persisted;
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString || value.canConvert<double>())
        return value.toString();
    return {};
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return LenientNumbers::toBool(value.toString());
    return value.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return LenientNumbers::toInteger(value.toString());
    return value.toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return LenientNumbers::toDouble(value.toString());
    return value.toDouble();
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // A value stored again (a server's model at every connection) is no change: nothing to save.
    // Qt's comparison, which stops at the first difference, is confirmed as the file would hold the values.
    const auto stored = m_persisted.constFind(key);
    if (stored != m_persisted.constEnd() && *stored == value &&
        QJsonValue::fromVariant(*stored) == QJsonValue::fromVariant(value))
        return;
    m_persisted.insert(key, value);
    changed();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (m_persisted.remove(key) == 0)
        return;
    changed();
}
