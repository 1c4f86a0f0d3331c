/*
 * Turns the state and attempt count of a lost connection into one action and the log lines that go
 * with it. Nothing is kept between calls; acting on the decision and writing the lines are left to
 * the caller.
 */
#include "shell/ReconnectionRule.h"

ReconnectionRule::Decision ReconnectionRule::decide(const LostConnection& lost) {
    Decision decision;
    const QString server = QStringLiteral("Server '%1' ").arg(lost.name);
    switch (lost.state) {
    case 2:
        // With a maximum of 2, a count of 0 or 1 gives TryAgain and a count of 2 or more gives
        // GiveUp.
        if (lost.reconnectAttempts >= maximumAttempts) {
            decision.action = GiveUp;
            decision.logLines << server + QStringLiteral("Giving up after %1 reconnection attempts")
                                              .arg(lost.reconnectAttempts);
        } else {
            decision.action = TryAgain;
            decision.logLines
                << server + QStringLiteral("reconnection attempt %1 failed").arg(lost.reconnectAttempts);
        }
        break;
    case 3:
        // Without an identity the decision stays at Nothing, with no log line.
        if (lost.identified) {
            decision.action = StartReconnecting;
            decision.logLines << server + QStringLiteral("will try to reconnect");
        }
        break;
    case 1:
        decision.action = FailConnecting;
        decision.logLines << server +
                                 QStringLiteral("disconnected with state '%1'").arg(lost.statusDescription);
        if (lost.errorDescription)
            decision.logLines << server +
                                     QStringLiteral("disconnection reason '%1'").arg(*lost.errorDescription);
        break;
    default:
        decision.logLines << server + QStringLiteral("disconnected with unknown state");
        break;
    }
    return decision;
}
