/*
 * Watches the owner of one bus name and asks it for its version, reporting the loss of the link
 * through a single invalidation handler. The handler should be set before resume or version is
 * called, since a loss spends it or finds none. A lost owner, a call that finds no owner and a
 * missing bus all end in invalidate.
 */
#include "connection/AgentBusConnection.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

AgentBusConnection::AgentBusConnection(const QDBusConnection& bus, const QString& serviceName,
                                       QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_serviceName(serviceName) {}

void AgentBusConnection::resume() {
    m_watcher.setConnection(m_bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher.addWatchedService(m_serviceName);
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) { ownerChanged(oldOwner); });
}

void AgentBusConnection::ownerChanged(const QString& oldOwner) {
    // An empty old owner means the name has just appeared, which is no loss. A change from one
    // owner to another does invalidate, as the first peer is gone.
    if (!oldOwner.isEmpty())
        invalidate();
}

void AgentBusConnection::version(std::function<void(const QString&, const QString&)> reply) {
    // Without a bus no call ever finishes: the link is down as soon as it is used.
    if (!m_bus.isConnected()) {
        // Put off to the event loop, so that the handler never runs inside the caller's own call
        // to version.
        QTimer::singleShot(0, this, &AgentBusConnection::invalidate);
        return;
    }
    // The object path mirrors the name: a.b.c becomes /a/b/c. The copy is needed because replace
    // changes the string in place, and the name itself also serves as the interface.
    const QString path = "/" + QString(m_serviceName).replace('.', '/');
    const QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, m_serviceName, "version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, reply](QDBusPendingCallWatcher* finished) {
                // Deleted later, because the watcher is still emitting the signal that runs this
                // code.
                finished->deleteLater();
                const QDBusPendingReply<QString, QString> answer = *finished;
                if (!answer.isError()) {
                    reply(answer.argumentAt<0>(), answer.argumentAt<1>());
                    return;
                }
                // Other errors, such as a timeout, neither call the reply nor invalidate: the
                // owner may still be there.
                const QDBusError::ErrorType error = answer.error().type();
                if (error == QDBusError::ServiceUnknown || error == QDBusError::Disconnected)
                    invalidate();
            });
}

void AgentBusConnection::invalidate() {
    // The handler runs at most once: it is taken out before it is called.
    if (std::function<void()> handler = std::exchange(m_invalidationHandler, nullptr))
        handler();
}
