#pragma once

#include "simulator/SelfSignedCertificate.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>

// An HTTPS server on 127.0.0.1 for the tests' web requests. It keeps the target of every request and
// answers the requests in order with the responses it is given, each on its own connection.
class HttpsTestServer : public QTcpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
    };

    HttpsTestServer();

    QUrl url() const;
    // The certificate the server presents, issued to 127.0.0.1: trust it to reach the server.
    const QSslCertificate& certificate() const { return m_identity.certificate; }
    // Answers the oldest request that waits for one, now or when it arrives.
    void respond(const Response& response);

    QList<QByteArray> requestTargets;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void pair();

    SelfSignedCertificate m_identity;
    QList<QPointer<QSslSocket>> m_waiting;
    QList<Response> m_responses;
};
