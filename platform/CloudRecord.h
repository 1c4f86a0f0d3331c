#pragma once

#include <QJsonDocument>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One record of the cloud database: a type, a name that identifies it in the database, and its fields
// (texts, numbers and booleans).
class CloudRecord {
public:
    CloudRecord() = default;
    CloudRecord(QString recordType, QString recordName);
    // A new record with a fresh unique name.
    explicit CloudRecord(QString recordType);

    bool isNull() const { return m_recordName.isEmpty(); }
    const QString& recordType() const { return m_recordType; }
    const QString& recordName() const { return m_recordName; }
    const QVariantMap& fields() const { return m_fields; }
    bool operator==(const CloudRecord&) const = default;

    QVariant objectForKey(const QString& key) const { return m_fields.value(key); }
    // An invalid value removes the field.
    void setObject(const QVariant& value, const QString& key);

    // The record as the bytes of its file, and back; a null record when the bytes are no record.
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Indented) const;
    static CloudRecord fromJson(const QByteArray& json, const QString& recordName, QString* error);

private:
    QString m_recordType;
    QString m_recordName;
    QVariantMap m_fields;
};
