#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A throw-away TLS identity (EC P-256 key and a self-signed certificate) for loopback servers: the
// simulated agent and the tests' own TLS servers. Agents use certificates of their own making too.
struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static SelfSignedCertificate make(const QString& commonName);
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }
};
