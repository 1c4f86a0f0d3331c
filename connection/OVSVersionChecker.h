#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QNetworkReply;
class UserDefaults;

// The agent builds published for each agent platform, fetched once per launch from the update server.
// The document is read on the main thread when its reply is complete, so the table is never shared
// between threads.
class OVSVersionChecker : public QObject {
public:
    static OVSVersionChecker& sharedVersionChecker();

    // Asks the update server with the client identifier of the settings; the TLS configuration says which
    // certificates are trusted (the system's by default); model details are read below the system root.
    OVSVersionChecker(UserDefaults& defaults, QUrl updateServer,
                      QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
                      QString systemRoot = QStringLiteral("/"));

    // Starts the request unless one is under way.
    void fetch();
    bool isActive() const { return m_active; }

    // The entry of a platform key ("0", "1", "2"); a missing entry or attribute answers 0 or a null text.
    float versionForKey(const QString& key) const;
    qint64 buildForKey(const QString& key) const;
    QString urlForKey(const QString& key) const;
    float versionForPlatform(int platform) const;
    qint64 buildForPlatform(int platform) const;
    // The key of an agent platform code; null for codes that have none.
    static QString keyForPlatform(int platform);

    // The computer's model identifier, empty when it cannot be read.
    QString model() const;
    // The operating system's version as "major.minor", "0.0" when it is unknown.
    QString systemVersion() const;

private:
    QUrl requestUrl() const;
    void finished(QNetworkReply* reply);
    QString attribute(const QString& key, const QString& name) const;

    UserDefaults& m_defaults;
    QUrl m_updateServer;
    QSslConfiguration m_tls;
    QString m_systemRoot;
    QNetworkAccessManager m_network;
    bool m_active = false;
    // Platform key to every attribute of its entry.
    QHash<QString, QHash<QString, QString>> m_versionInfo;
};
