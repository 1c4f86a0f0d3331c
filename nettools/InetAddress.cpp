/*
 * Wraps a sockaddr_storage that holds a whole IPv4 or IPv6 address, or else is invalid. The family
 * stored in it decides which layout the methods read, so there is no separate tag to keep in step.
 * lookUp builds its results through the same checking constructor.
 */
#include "nettools/InetAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>

namespace {

const sockaddr_in& asIPv4(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in&>(storage);
}

const sockaddr_in6& asIPv6(const sockaddr_storage& storage) {
    return reinterpret_cast<const sockaddr_in6&>(storage);
}

} // namespace

// On an early return the storage stays zeroed; its family is then AF_UNSPEC and isValid is false.
InetAddress::InetAddress(const sockaddr* address, socklen_t length) {
    if (!address || length < socklen_t(sizeof(sa_family_t)))
        return;
    const socklen_t needed = address->sa_family == AF_INET    ? sizeof(sockaddr_in)
                             : address->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                              : 0;
    if (needed == 0 || length < needed)
        return;
    // Only the bytes the family needs are copied, so a caller may pass the size of a whole
    // sockaddr_storage.
    std::memcpy(&m_storage, address, needed);
}

QList<InetAddress> InetAddress::lookUp(const QString& host, int family) {
    if (host.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = family;
    // With the socket type left open, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* answers = nullptr;
    // The service "0" leaves the port of each answer at 0, to be filled in with setPort.
    if (getaddrinfo(host.toUtf8().constData(), "0", &hints, &answers) != 0)
        return {};
    QList<InetAddress> addresses;
    for (const addrinfo* answer = answers; answer; answer = answer->ai_next) {
        const InetAddress address(answer->ai_addr, answer->ai_addrlen);
        if (address.isValid())
            addresses.append(address);
    }
    // The addresses have been copied into the list by now, so the resolver's own list can go.
    freeaddrinfo(answers);
    return addresses;
}

socklen_t InetAddress::size() const {
    switch (family()) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    default:
        return 0;
    }
}

// The port is given in host byte order and stored in network order. On an invalid address this
// does nothing.
void InetAddress::setPort(quint16 port) {
    if (family() == AF_INET)
        reinterpret_cast<sockaddr_in&>(m_storage).sin_port = htons(port);
    else if (family() == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(m_storage).sin6_port = htons(port);
}

quint16 InetAddress::port() const {
    if (family() == AF_INET)
        return ntohs(asIPv4(m_storage).sin_port);
    if (family() == AF_INET6)
        return ntohs(asIPv6(m_storage).sin6_port);
    return 0;
}

QString InetAddress::text() const {
    // Room for the longest IPv6 text with its terminator, and so for any IPv4 text too.
    char buffer[INET6_ADDRSTRLEN] = {};
    const void* host = family() == AF_INET    ? static_cast<const void*>(&asIPv4(m_storage).sin_addr)
                       : family() == AF_INET6 ? static_cast<const void*>(&asIPv6(m_storage).sin6_addr)
                                              : nullptr;
    if (!host || !inet_ntop(family(), host, buffer, sizeof buffer))
        return {};
    return QString::fromLatin1(buffer);
}

bool InetAddress::sameHost(const InetAddress& other) const {
    if (family() != other.family())
        return false;
    if (family() == AF_INET)
        return asIPv4(m_storage).sin_addr.s_addr == asIPv4(other.m_storage).sin_addr.s_addr;
    // Only the 16 address bytes are compared, so fe80::1 on two interfaces counts as one host.
    if (family() == AF_INET6)
        return std::memcmp(&asIPv6(m_storage).sin6_addr, &asIPv6(other.m_storage).sin6_addr,
                           sizeof(in6_addr)) == 0;
    // Two invalid addresses are not the same host.
    return false;
}
