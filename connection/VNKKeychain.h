#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>

// The client identity built into the program: a PKCS#12 archive, kept as hexadecimal text, made for this
// program at build time. No connection presents it.
class VNKKeychain {
public:
    struct Identity {
        QSslKey key;
        QSslCertificate certificate;
    };

    // The archive as lower-case hexadecimal text, two digits a byte.
    static const char* const builtInIdentity;

    static VNKKeychain& sharedKeychain();

    explicit VNKKeychain(QByteArray hexText = builtInIdentity, QByteArray passphrase = "quillfen");

    // The imported identity, or nothing when the archive cannot be imported.
    QList<Identity> certificates() const;

private:
    QByteArray m_hexText;
    QByteArray m_passphrase;
};
