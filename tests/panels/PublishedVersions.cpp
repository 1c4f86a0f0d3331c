/*
 * Lets a version checker fetch a given document from the loopback server and hands the checker out
 * once it is idle.
 */
#include "PublishedVersions.h"

#include "TestSupport.h"

const OVSVersionChecker* PublishedVersions::publish(const QByteArray& document) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test server's own certificate is the sole authority accepted, so the TLS handshake
    // succeeds without the system's list.
    tls.setCaCertificates({m_https.certificate()});
    // Replaces the checker of an earlier call, so a pointer returned by that call is no longer
    // valid.
    m_checker = std::make_unique<OVSVersionChecker>(m_defaults, m_https.url(), tls);
    m_checker->fetch();
    m_https.respond({200, document});
    if (!TestSupport::waitUntil([&] { return !m_checker->isActive(); }))
        return nullptr;
    return m_checker.get();
}
