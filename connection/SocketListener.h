#pragma once

#include <QTcpServer>

#include <functional>

// A listening TCP socket on one address. Each connection it accepts is handed over as its native handle,
// which the receiver then owns.
class SocketListener : public QTcpServer {
public:
    using Accepted = std::function<void(qintptr descriptor)>;

    explicit SocketListener(Accepted accepted) : m_accepted(std::move(accepted)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_accepted(descriptor); }

private:
    Accepted m_accepted;
};
