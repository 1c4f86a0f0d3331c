/*
 * Keeps at most one current AgentBusConnection and replaces it when it fails. connect() makes the
 * connection and tells the delegate; its invalidation handler leads through invalidated() to
 * disconnected(), which starts the single-shot timer that calls connect() again.
 */
#include "connection/OVSXPCConnection.h"

#include "connection/AgentBusConnection.h"
#include "connection/OVSXPCConnectionDelegate.h"

const QString OVSXPCConnection::agentServiceName = QStringLiteral("K4RT8WZ2QM.com.orvix.server.agent");

OVSXPCConnection& OVSXPCConnection::sharedXPCConnection() {
    static OVSXPCConnection link(QDBusConnection::systemBus());
    return link;
}

OVSXPCConnection::OVSXPCConnection(const QDBusConnection& bus, const QString& serviceName,
                                   std::chrono::milliseconds reconnectDelay)
    : m_bus(bus)
    , m_serviceName(serviceName) {
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &OVSXPCConnection::connect);
}

void OVSXPCConnection::connect() {
    // A connection replaced here is dropped with its handler, so only the current one can schedule a retry.
    if (m_connection) {
        m_connection->setInvalidationHandler(nullptr);
        m_connection->deleteLater();
    }
    m_connection = new AgentBusConnection(m_bus, m_serviceName, this);
    // Set before resume(), so that an invalidation which follows from resuming finds its handler.
    m_connection->setInvalidationHandler([this] { invalidated(); });
    m_connection->resume();
    connected();
}

void OVSXPCConnection::connected() {
    m_isConnected = true;
    if (m_delegate)
        m_delegate->xpcConnected();
}

void OVSXPCConnection::invalidated() {
    // This runs inside the connection's own handler, so the connection is deleted later, from the
    // event loop, and not under its own feet.
    m_connection->deleteLater();
    m_connection = nullptr;
    disconnected();
}

void OVSXPCConnection::disconnected() {
    m_isConnected = false;
    if (!m_reconnectTimer.isActive())
        m_reconnectTimer.start();
}
