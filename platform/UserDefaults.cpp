#include "platform/UserDefaults.h"

#include "platform/LenientNumbers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/orvix-view/defaults.json";
}

UserDefaults::UserDefaults(const QString& filePath) : m_filePath(filePath) {
    load();
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { startSave(); });
    // The program quits when its last window closes: nothing pending may be left behind.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &m_saveTimer, [this] { flush(); });
}

UserDefaults::~UserDefaults() {
    flush();
}

void UserDefaults::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (file.size() > maximumFileSize) {
        keepDamagedFile(QStringLiteral("larger than %1 bytes").arg(maximumFileSize));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        keepDamagedFile(file.errorString());
        return;
    }
    // The file may have grown since its size was asked.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    file.close();
    if (bytes.size() > maximumFileSize) {
        keepDamagedFile(QStringLiteral("larger than %1 bytes").arg(maximumFileSize));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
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
    const QString aside = m_filePath + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    if (QFile::rename(m_filePath, aside)) {
        fprintf(stderr,
                "Orvix View: the settings file %s could not be read (%s); it was kept as %s and the "
                "default settings are used.\n",
                qPrintable(m_filePath), qPrintable(reason), qPrintable(aside));
    } else {
        m_canSave = false;
        fprintf(stderr,
                "Orvix View: the settings file %s could not be read (%s) nor set aside; the default "
                "settings are used and no change will be saved.\n",
                qPrintable(m_filePath), qPrintable(reason));
    }
}

void UserDefaults::changed() {
    ++m_revision;
    m_savePending = true;
    m_saveTimer.start();
}

void UserDefaults::startSave() {
    if (!m_savePending || !m_canSave || m_saving.joinable())
        return;
    m_savePending = false;
    const quint64 save = ++m_saves;
    // The worker serialises a copy: later changes detach from it rather than race with it.
    m_saving = std::thread([this, save, settings = m_persisted] {
        m_saved = write(m_filePath, settings);
        QMetaObject::invokeMethod(
            &m_saveTimer,
            [this, save] {
                // A flush may have taken this save's result already.
                if (save == m_saves)
                    finishSave();
                startSave();
            },
            Qt::QueuedConnection);
    });
}

void UserDefaults::finishSave() {
    if (!m_saving.joinable())
        return;
    m_saving.join();
    // A failed save waits for the next change or for the flush, rather than trying again at every turn.
    if (!m_saved)
        m_savePending = true;
}

bool UserDefaults::flush() {
    finishSave();
    if (m_savePending && m_canSave)
        m_savePending = !write(m_filePath, m_persisted);
    return !m_savePending;
}

bool UserDefaults::write(const QString& filePath, const QVariantMap& settings) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Unbuffered: a write that fails then fails the save, where a buffered one would fail only at the commit,
    // which does not see it and puts the cut file in place.
    QSaveFile file(filePath);
    const QByteArray bytes =
        QJsonDocument(QJsonObject::fromVariantMap(settings)).toJson(QJsonDocument::Indented);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        fprintf(stderr, "Orvix View: cannot save the settings to %s: %s\n", qPrintable(filePath),
                qPrintable(file.errorString()));
        return false;
    }
    return true;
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
    m_persisted.insert(key, value);
    changed();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (m_persisted.remove(key) == 0)
        return;
    changed();
}
