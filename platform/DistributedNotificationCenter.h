#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Notifications between programs: a named signal of one interface on the session bus, without payload.
class DistributedNotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* interface = "org.orvixview.DistributedNotification";
    static constexpr const char* path = "/org/orvixview/DistributedNotification";

    explicit DistributedNotificationCenter(const QDBusConnection& sessionBus);

    // The handler runs whenever any program on the bus sends the notification. Without a bus, logs one
    // line and answers false.
    bool addObserver(const QString& name, std::function<void()> handler);

private slots:
    void received(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    QHash<QString, std::vector<std::function<void()>>> m_handlers;
};
