/*
 * Converts between Qt's host and port and the raw bytes of a socket address. Both directions
 * choose the structure by address family and swap ports, and IPv4 addresses, between network and
 * host byte order. IPv6 addresses are copied byte by byte, as they have no host order.
 */
#include "connection/SocketAddress.h"

#include <QNetworkInterface>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Copied because the array's bytes need not be aligned for the structure. Bytes beyond its size
// are ignored.
template <typename Address> std::optional<Address> copyOf(const QByteArray& data) {
    if (size_t(data.size()) < sizeof(Address))
        return std::nullopt;
    Address address;
    std::memcpy(&address, data.constData(), sizeof address);
    return address;
}

// Qt may hold a scope as a number or as an interface name such as "eth0". A name without an
// interface gives 0, which fromData reads as no scope.
quint32 scopeIndex(const QString& scopeId) {
    bool numeric = false;
    const quint32 index = scopeId.toUInt(&numeric);
    return numeric ? index : quint32(QNetworkInterface::interfaceIndexFromName(scopeId));
}

} // namespace

std::optional<SocketAddress> SocketAddress::fromData(const QByteArray& data) {
    sa_family_t family = AF_UNSPEC;
    if (size_t(data.size()) < sizeof family)
        return std::nullopt;
    std::memcpy(&family, data.constData(), sizeof family);
    if (family == AF_INET) {
        const auto address = copyOf<sockaddr_in>(data);
        if (!address)
            return std::nullopt;
        // Port bytes 0x1F 0x90 become 8080 on a machine of either byte order.
        return SocketAddress{QHostAddress(ntohl(address->sin_addr.s_addr)), ntohs(address->sin_port)};
    }
    if (family == AF_INET6) {
        const auto address = copyOf<sockaddr_in6>(data);
        if (!address)
            return std::nullopt;
        QHostAddress host(address->sin6_addr.s6_addr);
        if (address->sin6_scope_id != 0)
            host.setScopeId(QString::number(address->sin6_scope_id));
        return SocketAddress{host, ntohs(address->sin6_port)};
    }
    return std::nullopt;
}

QByteArray SocketAddress::toData() const {
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(host.toIPv4Address());
        return QByteArray(reinterpret_cast<const char*>(&address), sizeof address);
    }
    // A null host, or one standing for both protocols, has no single family and gives an empty
    // array.
    if (host.protocol() != QAbstractSocket::IPv6Protocol)
        return {};
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    const Q_IPV6ADDR bytes = host.toIPv6Address();
    std::memcpy(address.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
    address.sin6_scope_id = scopeIndex(host.scopeId());
    return QByteArray(reinterpret_cast<const char*>(&address), sizeof address);
}

QString SocketAddress::numericHost() const {
    // Works on a copy, so the scope stays in host: fe80::1%2 gives "fe80::1" here, while toData
    // still writes scope 2.
    QHostAddress unscoped = host;
    unscoped.setScopeId({});
    return unscoped.toString();
}
