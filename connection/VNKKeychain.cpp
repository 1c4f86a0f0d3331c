/*
 * Holds a PKCS#12 archive as hexadecimal text and decodes and imports it anew on each call of
 * certificates().
 */
#include "connection/VNKKeychain.h"

#include <QBuffer>

VNKKeychain& VNKKeychain::sharedKeychain() {
    static VNKKeychain keychain;
    return keychain;
}

VNKKeychain::VNKKeychain(QByteArray hexText, QByteArray passphrase)
    : m_hexText(std::move(hexText))
    , m_passphrase(std::move(passphrase)) {}

QList<VNKKeychain::Identity> VNKKeychain::certificates() const {
    QByteArray archive = QByteArray::fromHex(m_hexText);
    // The buffer reads the array in place, so the array has to outlive it.
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadOnly);
    Identity identity;
    if (!QSslCertificate::importPkcs12(&buffer, &identity.key, &identity.certificate, nullptr, m_passphrase))
        return {};
    return {identity};
}
