#include "connection/ServerRecord.h"

#include "connection/SettingsValue.h"

namespace {

using Fault = ServerRecord::Fault;

const QString bonjourPrefix = QStringLiteral("bonjour-");
// Up to the last second of the year 9999: a later time would be newer than any change for ever.
constexpr double latestTime = 253402300799.0;

// Reads the fields of one record, noting what it could not take. Numbers are taken as the record's values
// convert to them: a number, a boolean, or a text in which the lenient reader finds a number (blanks and a
// sign before it, anything after it ignored); a whole number cuts a fraction. What holds no number (a text
// without one, a map, a list, null) or lies outside the field's range is not taken. A boolean is taken from
// a boolean, a number (true unless 0) or a text read the lenient way. Texts are taken from texts only.
class FieldReader {
public:
    // What becomes of a field that cannot be taken: left out, or the whole record with it, where the record
    // without it would mean another thing.
    enum Need { Optional, Essential };

    FieldReader(const CloudRecord& record, QList<Fault>* faults) : m_record(record), m_faults(faults) {}

    QVariant value(const char* key) const { return m_record.objectForKey(key); }

    // A text longer than the longest kept is cut where the field is optional.
    std::optional<QString> text(const char* key, qsizetype longest, Need need) {
        const QVariant field = value(key);
        if (!field.isValid())
            return std::nullopt;
        if (field.typeId() != QMetaType::QString) {
            note(key, Fault::WrongKind, QStringLiteral("a field '%1' that is no text").arg(key), need);
            return std::nullopt;
        }
        const QString text = field.toString();
        if (text.size() <= longest)
            return text;
        note(key, Fault::LongText,
             QStringLiteral("a field '%1' of %2 characters, more than the settings keep")
                 .arg(key)
                 .arg(text.size()),
             need);
        if (need == Essential)
            return std::nullopt;
        return SettingsValue::keptText(text);
    }

    // The identifier: a text, not empty, kept whole, and no discovered server's, which is named by its own
    // announcement: a record must not rename, redirect or remove it, nor make a hand-entered server that
    // takes its identity.
    std::optional<QString> identifier() {
        const std::optional<QString> uuid = text("uuid", SettingsValue::maximumTextLength, Essential);
        if (!value("uuid").isValid() || (uuid && uuid->isEmpty())) {
            note("uuid", Fault::Missing, QStringLiteral("no field 'uuid', or an empty one"), Essential);
            return std::nullopt;
        }
        if (uuid && uuid->startsWith(bonjourPrefix)) {
            note("uuid", Fault::DiscoveredServer,
                 QStringLiteral("a field 'uuid' that names a discovered server"), Essential);
            return std::nullopt;
        }
        return uuid;
    }

    // The number the field converts to.
    template <typename Number>
    std::optional<Number> number(const char* key, std::optional<Number> (*convert)(const QVariant&)) {
        const std::optional<Number> read = convert(value(key));
        if (!read && value(key).isValid())
            note(key, Fault::WrongKind, QStringLiteral("a field '%1' that is no number").arg(key), Optional);
        return read;
    }

    template <typename Number>
    std::optional<Number> numberWithin(const char* key, std::optional<Number> (*convert)(const QVariant&),
                                       Number lowest, Number highest, const char* range) {
        const std::optional<Number> read = number(key, convert);
        if (read && !(*read >= lowest && *read <= highest)) {
            note(key, Fault::OutOfRange, QStringLiteral("a field '%1' outside %2").arg(key, range), Optional);
            return std::nullopt;
        }
        return read;
    }

    std::optional<bool> boolean(const char* key) {
        const std::optional<bool> read = SettingsValue::boolValue(value(key));
        if (!read && value(key).isValid())
            note(key, Fault::WrongKind, QStringLiteral("a field '%1' that is no boolean").arg(key), Optional);
        return read;
    }

private:
    void note(const char* key, Fault::Kind kind, const QString& found, Need need) {
        QString outcome = need == Essential ? QStringLiteral("the record is not merged")
                          : kind == Fault::LongText
                              ? QStringLiteral("the first %1 are kept").arg(SettingsValue::maximumTextLength)
                              : QStringLiteral("the field is not taken");
        m_faults->append({QString::fromLatin1(key), kind, found, std::move(outcome)});
    }

    const CloudRecord& m_record;
    QList<Fault>* m_faults;
};

} // namespace

std::optional<ServerRecord> ServerRecord::read(const CloudRecord& record, QList<Fault>* faults) {
    FieldReader fields(record, faults);
    const std::optional<QString> uuid = fields.identifier();
    if (!uuid)
        return std::nullopt;
    ServerRecord server;
    server.uuid = *uuid;
    server.address = fields.text("address", SettingsValue::maximumHostNameLength, FieldReader::Essential);
    if (!server.address && fields.value("address").isValid())
        return std::nullopt;
    server.name = fields.text("name", SettingsValue::maximumTextLength, FieldReader::Optional);
    server.port =
        fields.numberWithin("port", SettingsValue::integerValue, qint64(0), qint64(65535), "0 to 65535");
    server.lastupdate = fields.numberWithin("lastupdate", SettingsValue::doubleValue, 0.0, latestTime,
                                            "0 to the end of the year 9999");
    server.sslBypass = fields.boolean("ssl_bypass");
    server.deleted = fields.number("deleted", SettingsValue::integerValue).value_or(0);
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

CloudRecordSummary ServerRecord::summary(const CloudRecord& record) {
    CloudRecordSummary summary;
    if (const QVariant uuid = record.objectForKey("uuid"); uuid.typeId() == QMetaType::QString)
        summary.identity = uuid.toString();
    if (const std::optional<double> time = SettingsValue::doubleValue(record.objectForKey("lastupdate"));
        time && *time >= 0 && *time <= latestTime)
        summary.time = *time;
    summary.deleted = SettingsValue::integerValue(record.objectForKey("deleted")) == 1;
    return summary;
}

bool ServerRecord::holdsServer(const CloudRecord& record, const QVariantMap& settings) {
    CloudRecord written = record;
    writeSettings(written, settings);
    QList<Fault> ignored;
    const std::optional<ServerRecord> held = read(record, &ignored);
    const std::optional<ServerRecord> wanted = read(written, &ignored);
    return held && wanted && held->name == wanted->name && held->address == wanted->address &&
           held->port == wanted->port && held->sslBypass == wanted->sslBypass;
}

void ServerRecord::writeSettings(CloudRecord& record, const QVariantMap& settings) {
    record.setObject(settings.value("name").toString(), "name");
    record.setObject(settings.value("address").toString(), "address");
    record.setObject(SettingsValue::toInteger(settings.value("port")), "port");
    record.setObject(SettingsValue::toDouble(settings.value("lastupdate")), "lastupdate");
    record.setObject(SettingsValue::toBool(settings.value("ssl_bypass")), "ssl_bypass");
}
