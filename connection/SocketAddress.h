#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <optional>

// A host address and port, and its form as a Linux socket address (sockaddr_in or sockaddr_in6, the family
// at offset 0), the form in which the resolver hands out addresses. An IPv6 scope id survives both ways.
struct SocketAddress {
    QHostAddress host;
    quint16 port = 0;

    // Nothing for data too short for its family or of another family than IPv4 and IPv6.
    static std::optional<SocketAddress> fromData(const QByteArray& data);
    QByteArray toData() const;

    // The numeric text of the host, without a scope.
    QString numericHost() const;
};
