#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

// A name server to ask in place of the system's (tests run one of their own on loopback).
struct NameServer {
    QHostAddress address; // IPv4
    quint16 port = 53;
};

// Host names of addresses through the system resolver's PTR search. Each call blocks until the resolver
// answers; call them on a run's thread, never on the main thread.

// "a.b.c.d" gives "d.c.b.a.in-addr.arpa": the pieces between points in reverse order, then "in-addr.arpa".
QString reverseLookupDomainForIPv4(const QString& address);
// The nibble form under "ip6.arpa" of an IPv6 address text; empty for any other text.
QString reverseLookupDomainForIPv6(const QString& address);
// The name of the first PTR record the resolver finds for the reverse domain; nothing when there is none
// or the reply cannot be read.
std::optional<QString> reverseLookupHostName(const QByteArray& domain,
                                             const std::optional<NameServer>& server = std::nullopt);
// The host name of an IPv4 or IPv6 address text.
std::optional<QString> reverseDNSNameForAddress(const QString& address,
                                                const std::optional<NameServer>& server = std::nullopt);
