#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class AgentBusConnection;
class OVSXPCConnectionDelegate;

// The link to the agent installed on this computer, which owns a well-known name on the system bus. The
// delegate hears that the link is up right after each connect, whether or not an agent answers; when the
// agent goes away or cannot be reached, the link connects again after the reconnection delay.
class OVSXPCConnection : public QObject {
public:
    static const QString agentServiceName;

    static OVSXPCConnection& sharedXPCConnection();

    explicit OVSXPCConnection(const QDBusConnection& bus, const QString& serviceName = agentServiceName,
                              std::chrono::milliseconds reconnectDelay = std::chrono::seconds(60));

    void setDelegate(OVSXPCConnectionDelegate* delegate) { m_delegate = delegate; }
    // The current connection; null after the agent went away and until the next connect.
    AgentBusConnection* connection() const { return m_connection; }
    bool isConnected() const { return m_isConnected; }

    void connect();

private:
    void connected();
    void disconnected();
    void invalidated();

    QDBusConnection m_bus;
    QString m_serviceName;
    OVSXPCConnectionDelegate* m_delegate = nullptr;
    QPointer<AgentBusConnection> m_connection;
    bool m_isConnected = false;
    QTimer m_reconnectTimer;
};
