/*
 * Answers HTTPS requests on loopback with the responses a test queues. Requests and responses wait
 * in a list each, and pair() matches them in order, whichever came first. A connection serves one
 * request and is then closed.
 */
#include "HttpsTestServer.h"

#include <QHostAddress>

HttpsTestServer::HttpsTestServer() : m_identity(SelfSignedCertificate::make("127.0.0.1")) {
    // Without a port given, the system picks a free one, which url() reports.
    listen(QHostAddress::LocalHost);
}

QUrl HttpsTestServer::url() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort()));
}

void HttpsTestServer::respond(const Response& response) {
    m_responses.append(response);
    pair();
}

void HttpsTestServer::incomingConnection(qintptr descriptor) {
    auto* connection = new QSslSocket(this);
    connection->setSocketDescriptor(descriptor);
    connection->setLocalCertificate(m_identity.certificate);
    connection->setPrivateKey(m_identity.key);
    connect(connection, &QSslSocket::disconnected, connection, &QObject::deleteLater);
    // The lambda keeps its state per connection, since a request head may arrive in pieces. Bytes
    // after the head are read but do not count as another request.
    connect(connection, &QSslSocket::readyRead, connection,
            [this, connection, head = QByteArray(), seen = false]() mutable {
                head.append(connection->readAll());
                if (seen || !head.contains("\r\n\r\n"))
                    return;
                seen = true;
                // "GET /a HTTP/1.1" gives "/a".
                requestTargets.append(head.split(' ').value(1));
                m_waiting.append(connection);
                pair();
            });
    connection->startServerEncryption();
}

void HttpsTestServer::pair() {
    while (!m_waiting.isEmpty() && !m_responses.isEmpty()) {
        QPointer<QSslSocket> connection = m_waiting.takeFirst();
        // Checked before a response is taken, so that a connection already gone does not use one
        // up.
        if (!connection)
            continue;
        const Response response = m_responses.takeFirst();
        connection->write("HTTP/1.1 " + QByteArray::number(response.status) +
                          " Answer\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + response.body);
        // Closes once the pending bytes are sent; the disconnected signal then deletes the socket.
        connection->disconnectFromHost();
    }
}
