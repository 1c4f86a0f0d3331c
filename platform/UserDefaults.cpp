#include "platform/UserDefaults.h"

#include "platform/LenientNumbers.h"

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
}

void UserDefaults::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        keepDamagedFile(file.errorString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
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

void UserDefaults::save() {
    if (!m_canSave)
        return;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        fprintf(stderr, "Orvix View: cannot save the settings to %s: %s\n", qPrintable(m_filePath),
                qPrintable(file.errorString()));
        return;
    }
    file.write(QJsonDocument(QJsonObject::fromVariantMap(m_persisted)).toJson(QJsonDocument::Indented));
    if (!file.commit())
        fprintf(stderr, "Orvix View: cannot save the settings to %s: %s\n", qPrintable(m_filePath),
                qPrintable(file.errorString()));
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
    ++m_revision;
    save();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (m_persisted.remove(key) == 0)
        return;
    ++m_revision;
    save();
}
