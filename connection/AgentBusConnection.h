#pragma once

#include "connection/AgentProtocol.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <functional>

// One connection to the local agent's well-known name on a message bus. It is invalidated, once, when the
// name's owner goes away or a call finds no owner or no bus.
class AgentBusConnection : public QObject, public AgentProtocol {
public:
    AgentBusConnection(const QDBusConnection& bus, const QString& serviceName, QObject* parent = nullptr);

    void setInvalidationHandler(std::function<void()> handler) { m_invalidationHandler = std::move(handler); }
    // Starts watching the name's owner.
    void resume();

    AgentProtocol* remoteObjectProxy() { return this; }
    void version(std::function<void(const QString&, const QString&)> reply) override;

private:
    void ownerChanged(const QString& oldOwner);
    void invalidate();

    QDBusConnection m_bus;
    QString m_serviceName;
    QDBusServiceWatcher m_watcher;
    std::function<void()> m_invalidationHandler;
};
