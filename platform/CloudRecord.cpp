/*
 * Builds records and turns them into JSON and back. The JSON carries the type and the fields but
 * not the name, so whoever reads it has to supply the name again.
 */
#include "platform/CloudRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

CloudRecord::CloudRecord(QString recordType, QString recordName)
    : m_recordType(std::move(recordType))
    , m_recordName(std::move(recordName)) {}

CloudRecord::CloudRecord(QString recordType)
    : CloudRecord(std::move(recordType), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

void CloudRecord::setObject(const QVariant& value, const QString& key) {
    // An invalid value kept in the map would make this record unequal to one without the key.
    if (value.isValid())
        m_fields.insert(key, value);
    else
        m_fields.remove(key);
}

QByteArray CloudRecord::toJson(QJsonDocument::JsonFormat format) const {
    const QJsonObject object{{"recordType", m_recordType}, {"fields", QJsonObject::fromVariantMap(m_fields)}};
    return QJsonDocument(object).toJson(format);
}

CloudRecord CloudRecord::fromJson(const QByteArray& json, const QString& recordName, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // The error text is written only on failure, through a pointer that must not be null.
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return {};
    }
    const QJsonObject object = document.object();
    // A top-level array becomes an empty object above, so it is turned away here too.
    if (!object.value("recordType").isString() || !object.value("fields").isObject()) {
        *error = "not a record";
        return {};
    }
    CloudRecord record(object.value("recordType").toString(), recordName);
    record.m_fields = object.value("fields").toObject().toVariantMap();
    return record;
}
