/*
 * Asks the login manager for an idle lock once, in the constructor, and keeps the descriptor it
 * answers with; a failure on the way leaves the descriptor invalid, which is what `isHeld`
 * reports.
 */
#include "platform/ProcessActivity.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(activityLog, "orvix.activity")

// Held at start, so the answer is awaited; a login manager that does not answer in time holds nothing.
constexpr int callTimeoutMs = 3000;

} // namespace

ProcessActivity::ProcessActivity(const QDBusConnection& systemBus, const QString& reason) {
    if (!systemBus.isConnected()) {
        qCInfo(activityLog) << "No system bus: the computer may sleep while the program runs";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        loginService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    const QString who = QCoreApplication::applicationName();
    // The arguments are matched by position: what to inhibit, who asks, why, and the mode.
    call << QStringLiteral("idle") << (who.isEmpty() ? QStringLiteral("Orvix View") : who) << reason
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = systemBus.call(call, QDBus::Block, callTimeoutMs);
    // A timeout, a refusal and an answer of another type all end here.
    if (!reply.isValid()) {
        qCInfo(activityLog) << "The login manager holds no idle lock:" << reply.error().message();
        return;
    }
    m_lock = reply.value();
}
