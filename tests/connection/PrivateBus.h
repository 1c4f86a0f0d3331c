#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <memory>

// A message bus of the test's own (a dbus-daemon on a socket in a fresh folder), stopped with the object
// and killed with the test process.
class PrivateBus {
public:
    explicit PrivateBus(const QString& name);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return m_address; }
    // A new connection to the bus under a name of the caller's choice.
    QDBusConnection connect(const QString& connectionName) const;

private:
    QProcess m_daemon;
    QString m_address;
};
