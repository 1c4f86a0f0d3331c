#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

// A server on a loopback address for the socket's tests: it accepts one connection, keeps what arrives
// (decrypted with TLS) and sends or closes when told. With TLS it answers the client's handshake with a
// certificate of its own making.
class LoopbackServer : public QTcpServer {
public:
    enum class Security { Plain, Tls };

    explicit LoopbackServer(const QHostAddress& address = QHostAddress::LocalHost,
                            Security security = Security::Plain);
    ~LoopbackServer() override;

    quint16 port() const { return serverPort(); }
    QSslSocket* connection() const { return m_connection; }
    bool waitForConnection(int milliseconds = 5000);
    bool waitForReceived(qsizetype length, int milliseconds = 5000);
    void send(const QByteArray& bytes);
    // With TLS, only once the connection is encrypted: told to close during its handshake, QSslSocket stops
    // there and never sends what it was given.
    void closeConnection();

    QByteArray received;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Security m_security;
    QPointer<QSslSocket> m_connection;
};
