#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the server manager does when a server's connection is lost, decided by what the server was doing:
// a reconnecting server tries again until its second failed attempt, a connected server whose agent
// identified itself starts reconnecting, a connecting server has failed to connect.
class ReconnectionRule {
public:
    // What is known of the server when its connection is lost.
    struct LostConnection {
        QString name;
        // 0 idle, 1 connecting, 2 reconnecting, 3 connected.
        qint64 state = 0;
        qint64 reconnectAttempts = 0;
        // Whether the agent reported its identity.
        bool identified = false;
        QString statusDescription;
        std::optional<QString> errorDescription;
    };

    enum Action {
        // Reconnecting, and out of attempts: failed to reconnect.
        GiveUp,
        // Reconnecting: report it and try once more.
        TryAgain,
        // Connected: report it and begin reconnecting from the first attempt.
        StartReconnecting,
        // Connecting: failed to connect.
        FailConnecting,
        Nothing,
    };

    struct Decision {
        Action action = Nothing;
        QStringList logLines;
    };

    // Attempts allowed before giving up.
    static constexpr qint64 maximumAttempts = 2;

    static Decision decide(const LostConnection& lost);
};
