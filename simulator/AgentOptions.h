#pragma once

#include "simulator/AgentFaults.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>

// How a simulated agent presents itself and behaves.
struct AgentOptions {
    QString name = QStringLiteral("Simulated Agent");
    bool tls = true;
    // With TLS: the identity to present; a self-signed one is made when these are null.
    QSslCertificate certificate;
    QSslKey key;
    // With TLS: the one protocol version spoken, "1.0" to "1.3"; empty: any that the TLS library allows.
    QString tlsVersion;
    // A passcode of digits, or with `textPassword` a free-text password; empty: no authorisation asked.
    QString passcode;
    bool textPassword = false;
    int protocol = 3;
    int platform = 7;
    // The computer model identifier; empty: one that suits the platform.
    QString model;
    bool compress = false;
    // Listens on every address of the computer, as an agent announced on the network must; else on loopback
    // only.
    bool listensOnNetwork = false;
    // The seed of every simulated figure: the same seed and clock give the same replies.
    quint64 seed = 1;
    // Seconds since 1970; the wall clock when empty. Tests pin it to make replies repeatable.
    std::function<double()> clock;
    AgentFaults faults;
};
