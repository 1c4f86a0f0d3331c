#pragma once

#include <QTcpServer>

// A listening socket that hands each accepted connection over as a descriptor, so that the agent can wrap it
// in a TLS socket of its own.
class AgentListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};
