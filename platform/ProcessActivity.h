#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

// An activity the user started: while it is held, the computer does not sleep when idle. It is an idle
// inhibitor lock of the login manager on the system bus, held by a file descriptor that the system
// releases when the process ends.
class ProcessActivity {
public:
    static constexpr const char* loginService = "org.freedesktop.login1";

    // Asks the login manager on the bus for the lock; without a bus or a login manager, logs one line and
    // holds nothing.
    ProcessActivity(const QDBusConnection& systemBus, const QString& reason);

    bool isHeld() const { return m_lock.isValid(); }

private:
    QDBusUnixFileDescriptor m_lock;
};
