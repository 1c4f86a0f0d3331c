/*
 * Passes named session-bus signals to handlers in this process. The first handler of a name makes
 * the bus connection and later ones join its list.
 */
#include "platform/DistributedNotificationCenter.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(notificationLog, "orvix.notifications")

} // namespace

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection& sessionBus)
    : m_bus(sessionBus) {}

bool DistributedNotificationCenter::addObserver(const QString& name, std::function<void()> handler) {
    if (!m_bus.isConnected()) {
        qCInfo(notificationLog) << "No session bus: the notification" << name << "is not heard";
        return false;
    }
    // A failed connect leaves this list empty, so the next call for the name tries the bus again.
    auto& handlers = m_handlers[name];
    // The bus names its slot by signature; there is no other form of this call.
    if (handlers.empty() &&
        !m_bus.connect(QString(), QString(), interface, name, this, SLOT(received(QDBusMessage)))) {
        qCInfo(notificationLog) << "Cannot listen for" << name << ":" << m_bus.lastError().message();
        return false;
    }
    handlers.push_back(std::move(handler));
    return true;
}

void DistributedNotificationCenter::received(const QDBusMessage& message) {
    // Works on a copy, so a handler may add another for the same name during the loop.
    const auto handlers = m_handlers.value(message.member());
    for (const auto& handler : handlers)
        handler();
}
