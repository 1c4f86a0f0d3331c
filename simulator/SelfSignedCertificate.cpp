/*
 * Makes a key pair and a certificate signed with that same key through OpenSSL, then carries both
 * over to Qt's types as PEM text held in memory. Smart pointers own each OpenSSL object, so the
 * early returns free what was made.
 */
#include "simulator/SelfSignedCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Free has to return void, which is why BioPointer uses BIO_free_all and not BIO_free.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePointer = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPointer = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// The data pointer belongs to the BIO; the QByteArray copies the bytes, so they outlive it.
QByteArray drain(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, length);
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::make(const QString& commonName) {
    KeyPointer key(EVP_EC_gen("P-256"));
    CertificatePointer certificate(X509_new());
    if (!key || !certificate)
        return SelfSignedCertificate();

    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from an hour ago, which tolerates clocks that differ a little.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equals subject, as self-signing requires; signing comes last because it covers every
    // field set above.
    X509_set_issuer_name(certificate.get(), name);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return SelfSignedCertificate();

    BioPointer certificateBio(BIO_new(BIO_s_mem()));
    BioPointer keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certificateBio.get(), certificate.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);

    SelfSignedCertificate result;
    result.certificate = QSslCertificate(drain(certificateBio.get()), QSsl::Pem);
    result.key = QSslKey(drain(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return result;
}
