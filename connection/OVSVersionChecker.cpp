/*
 * Asks a server for an XML table of builds and answers lookups from the last good copies of its
 * entries. fetch() sends the request built by requestUrl(), and finished() parses the reply and
 * merges it into m_versionInfo. A failed, oversized or malformed reply leaves the table as it was.
 * The lookups by platform first map the code to a key and then read that key's attributes.
 */
#include "connection/OVSVersionChecker.h"

#include "platform/LenientNumbers.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrlQuery>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <optional>

namespace {

// Only the shared checker uses this host; the path below is set on whichever server the
// constructor was given.
const QString updateHost = QStringLiteral("updates.orvix-view.org");
const QString versionsPath = QStringLiteral("/zuvedavariz3/ovsversions.php");
// The document names a handful of builds; a larger body is not one and is not kept in memory.
constexpr qint64 maximumDocumentSize = 256 * 1024;

using VersionTable = QHash<QString, QHash<QString, QString>>;

// Every entry of the document by its "platform"; nothing when the body is not a whole XML document.
std::optional<VersionTable> parseVersionDocument(const QByteArray& body) {
    VersionTable entries;
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement())
        return std::nullopt;
    // The root's name is not checked. Each direct child gives one entry from its attributes, and
    // anything nested in it is skipped. A child without "platform" is left out, and of two with
    // the same platform the later one stays.
    while (reader.readNextStartElement()) {
        QHash<QString, QString> entry;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            entry.insert(attribute.name().toString(), attribute.value().toString());
        if (entry.contains("platform"))
            entries.insert(entry.value("platform"), entry);
        reader.skipCurrentElement();
    }
    // The loop above also stops at an error, and text after the root may still be malformed.
    // Reading to the end brings out either, so that half a document is not taken for a whole one.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return std::nullopt;
    return entries;
}

} // namespace

OVSVersionChecker& OVSVersionChecker::sharedVersionChecker() {
    static OVSVersionChecker checker(UserDefaults::standardUserDefaults(), QUrl("https://" + updateHost));
    return checker;
}

OVSVersionChecker::OVSVersionChecker(UserDefaults& defaults, QUrl updateServer, QSslConfiguration tls,
                                     QString systemRoot)
    : m_defaults(defaults)
    , m_updateServer(std::move(updateServer))
    , m_tls(std::move(tls))
    , m_systemRoot(std::move(systemRoot)) {}

// One request runs at a time: finished() clears m_active, whatever the outcome, and only then can
// another start.
void OVSVersionChecker::fetch() {
    if (m_active)
        return;
    m_active = true;
    QNetworkRequest request(requestUrl());
    request.setSslConfiguration(m_tls);
    QNetworkReply* reply = m_network.get(request);
    // The total is -1 while the size is unknown, so the bytes received are checked as well.
    // Aborting still emits finished(), which then sees an error and ignores the body.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumDocumentSize || total > maximumDocumentSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

QUrl OVSVersionChecker::requestUrl() const {
    const QString shortVersion =
        QString::asprintf("%.2f", float(LenientNumbers::toDouble(QCoreApplication::applicationVersion())));
    // The values must reach QUrlQuery already encoded, since it would take "&" as a separator and
    // leave "+" as it is: "A&B" goes out as "A%26B".
    const std::pair<QString, QString> items[] = {
        {"time", QString::number(QDateTime::currentSecsSinceEpoch())},
        {"u", m_defaults.stringForKey("uuid")},
        {"os", "1"},
        {"v", shortVersion},
        {"b", QString::number(ORVIX_BUILD_NUMBER)},
        {"m", model()},
        {"p", systemVersion()},
    };
    // Every value is percent-encoded whole: a model name may hold blanks, "&" or "+".
    QUrlQuery query;
    for (const auto& [key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // Path and query are replaced, while scheme, host and port stay those of the given server.
    QUrl url = m_updateServer;
    url.setPath(versionsPath);
    url.setQuery(query);
    return url;
}

void OVSVersionChecker::finished(QNetworkReply* reply) {
    reply->deleteLater();
    // Cleared before the checks, so that a failed request does not block the next fetch().
    m_active = false;
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > maximumDocumentSize)
        return;
    const std::optional<VersionTable> entries = parseVersionDocument(reply->readAll());
    if (!entries)
        return;
    // A new entry replaces the old one of its key whole, and keys missing from this reply keep
    // what an earlier one gave.
    for (auto entry = entries->cbegin(); entry != entries->cend(); ++entry)
        m_versionInfo.insert(entry.key(), entry.value());
}

QString OVSVersionChecker::attribute(const QString& key, const QString& name) const {
    // Looking up an unknown key adds nothing to the table; it yields an empty entry and from that
    // a null text.
    return m_versionInfo.value(key).value(name);
}

float OVSVersionChecker::versionForKey(const QString& key) const {
    return float(LenientNumbers::toDouble(attribute(key, "version")));
}

qint64 OVSVersionChecker::buildForKey(const QString& key) const {
    return LenientNumbers::toInteger(attribute(key, "build"));
}

QString OVSVersionChecker::urlForKey(const QString& key) const {
    return attribute(key, "url");
}

float OVSVersionChecker::versionForPlatform(int platform) const {
    const QString key = keyForPlatform(platform);
    // A code without a key answers 0, the same as a key without an entry, so callers cannot tell
    // the two apart.
    return key.isNull() ? 0 : versionForKey(key);
}

qint64 OVSVersionChecker::buildForPlatform(int platform) const {
    const QString key = keyForPlatform(platform);
    return key.isNull() ? 0 : buildForKey(key);
}

// The single codes must be tested before the range, which contains them: 7 gives "0" and 5 gives
// "1", while 6 falls through to "2". Codes 1 and 14 lie outside and give a null text.
QString OVSVersionChecker::keyForPlatform(int platform) {
    if (platform == 7)
        return QStringLiteral("0");
    if (platform == 5)
        return QStringLiteral("1");
    if (platform >= 2 && platform <= 13)
        return QStringLiteral("2");
    return {};
}

QString OVSVersionChecker::model() const {
    return SystemInfo::modelIdentifier(m_systemRoot);
}

QString OVSVersionChecker::systemVersion() const {
    // Only the first two numbers are kept, and as numbers: "22.04.3" becomes "22.4", and "12"
    // becomes "12.0".
    const QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        return QStringLiteral("0.0");
    return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
}
