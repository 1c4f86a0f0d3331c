/*
 * Accepts one client, gathers its bytes in received as the event loop delivers them, and writes or
 * closes on request.
 */
#include "LoopbackServer.h"

#include "TestSupport.h"
#include "simulator/SelfSignedCertificate.h"

#include <unistd.h>

LoopbackServer::LoopbackServer(const QHostAddress& address, Security security) : m_security(security) {
    // Without a port given, the system picks a free one, which port() reports.
    listen(address);
}

LoopbackServer::~LoopbackServer() {
    // Deleted here and not left to the parent, because the readyRead handler appends to received,
    // which is gone by the time QObject deletes its children.
    delete m_connection;
}

void LoopbackServer::incomingConnection(qintptr descriptor) {
    if (m_connection) {
        ::close(int(descriptor)); // one connection per test
        return;
    }
    auto* connection = new QSslSocket(this);
    connection->setSocketDescriptor(descriptor);
    QObject::connect(connection, &QSslSocket::readyRead, connection,
                     [this, connection] { received.append(connection->readAll()); });
    if (m_security == Security::Tls) {
        const SelfSignedCertificate identity = SelfSignedCertificate::make("loopback agent");
        // Certificate and key must be set before the handshake starts.
        connection->setLocalCertificate(identity.certificate);
        connection->setPrivateKey(identity.key);
        connection->startServerEncryption();
    }
    m_connection = connection;
}

bool LoopbackServer::waitForConnection(int milliseconds) {
    return TestSupport::waitUntil([this] { return !m_connection.isNull(); }, milliseconds);
}

// The length counts everything received so far, not just new bytes.
bool LoopbackServer::waitForReceived(qsizetype length, int milliseconds) {
    return TestSupport::waitUntil([&] { return received.size() >= length; }, milliseconds);
}

// Needs an accepted connection, so call waitForConnection first.
void LoopbackServer::send(const QByteArray& bytes) {
    m_connection->write(bytes);
    m_connection->flush();
}

void LoopbackServer::closeConnection() {
    m_connection->disconnectFromHost();
}
