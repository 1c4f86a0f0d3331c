#include "connection/ServerRecord.h"

#include "connection/SettingsValue.h"

#include <cmath>

namespace {

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number without a fraction, within the bounds.
std::optional<qint64> wholeNumber(const QVariant& value, double lowest, double highest) {
    const double number = value.toDouble();
    if (!isNumber(value) || !(number >= lowest && number <= highest) || std::trunc(number) != number)
        return std::nullopt;
    return qint64(number);
}

// Seconds since 1970, up to the last second of the year 9999: a later time would be newer than any change
// for ever.
std::optional<double> secondsSince1970(const QVariant& value) {
    const double seconds = value.toDouble();
    if (!isNumber(value) || !(seconds >= 0 && seconds <= 253402300799.0))
        return std::nullopt;
    return seconds;
}

std::optional<bool> boolean(const QVariant& value) {
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Reads the fields of one record, noting what it could not take.
class FieldReader {
public:
    // What becomes of a text that is too long: cut, or not taken, where a cut one would mean another thing.
    enum Length { Cut, Whole };

    FieldReader(const CloudRecord& record, QList<ServerRecord::Fault>* faults)
        : m_record(record)
        , m_faults(faults) {}

    QVariant value(const char* key) const { return m_record.objectForKey(key); }

    std::optional<QString> text(const char* key, Length length) {
        const QVariant field = value(key);
        if (!field.isValid())
            return std::nullopt;
        if (field.typeId() != QMetaType::QString) {
            note(ServerRecord::Fault::WrongKind, QStringLiteral("a '%1' that is no text").arg(key), length);
            return std::nullopt;
        }
        const QString text = field.toString();
        if (text.size() <= SettingsValue::maximumTextLength)
            return text;
        note(ServerRecord::Fault::LongText,
             QStringLiteral("a '%1' of %2 characters, more than the settings keep").arg(key).arg(text.size()),
             length);
        if (length == Whole)
            return std::nullopt;
        return SettingsValue::keptText(text);
    }

    // The value read from the field, which is noted when it has one of another kind.
    template <typename Value>
    std::optional<Value> taken(const char* key, const char* kind, std::optional<Value> read) {
        if (!read && value(key).isValid())
            note(ServerRecord::Fault::WrongKind, QStringLiteral("a '%1' that is no %2").arg(key, kind), Cut);
        return read;
    }

private:
    void note(ServerRecord::Fault::Kind kind, const QString& found, Length length) {
        QString outcome = length == Whole ? QStringLiteral("the record is not merged")
                          : kind == ServerRecord::Fault::LongText
                              ? QStringLiteral("the first %1 are kept").arg(SettingsValue::maximumTextLength)
                              : QStringLiteral("the field is not taken");
        m_faults->append({kind, found, std::move(outcome)});
    }

    const CloudRecord& m_record;
    QList<ServerRecord::Fault>* m_faults;
};

} // namespace

std::optional<ServerRecord> ServerRecord::read(const CloudRecord& record, QList<Fault>* faults) {
    FieldReader fields(record, faults);
    ServerRecord server;
    server.uuid = fields.text("uuid", FieldReader::Whole).value_or(QString());
    if (server.uuid.isEmpty())
        return std::nullopt;
    server.address = fields.text("address", FieldReader::Whole);
    if (!server.address && fields.value("address").isValid())
        return std::nullopt;
    server.name = fields.text("name", FieldReader::Cut);
    server.port = fields.taken("port", "port number", wholeNumber(fields.value("port"), 0, 65535));
    server.lastupdate = fields.taken("lastupdate", "time", secondsSince1970(fields.value("lastupdate")));
    server.sslBypass = fields.taken("ssl_bypass", "boolean", boolean(fields.value("ssl_bypass")));
    server.deleted =
        fields.taken("deleted", "whole number", wholeNumber(fields.value("deleted"), -9.0e18, 9.0e18))
            .value_or(0);
    return server;
}

QVariantMap ServerRecord::settings() const {
    QVariantMap settings{{"uuid", uuid}, {"synced", 1}};
    if (name)
        settings.insert("name", *name);
    if (address)
        settings.insert("address", *address);
    if (port)
        settings.insert("port", *port);
    if (lastupdate)
        settings.insert("lastupdate", *lastupdate);
    if (sslBypass)
        settings.insert("ssl_bypass", *sslBypass);
    return settings;
}
