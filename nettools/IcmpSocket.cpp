/*
 * Opens an ICMP socket of one of two kinds and evens out their differences. open records the
 * family and whether the socket is raw; useIdentifier and passOnlyTypes branch on both, so they
 * need a socket that open returned.
 */
#include "nettools/IcmpSocket.h"

#include "nettools/InetAddress.h"

#include <cerrno>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <sys/socket.h>

IcmpSocket IcmpSocket::open(int family) {
    IcmpSocket result;
    result.m_family = family;
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    result.handle.reset(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol));
    if (!result.handle.isValid()) {
        result.handle.reset(socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol));
        result.raw = result.handle.isValid();
    }
    if (!result.handle.isValid())
        result.error = errno;
    return result;
}

quint16 IcmpSocket::useIdentifier(quint16 wanted) {
    if (raw)
        return wanted;
    // Zeroed apart from the family, this is the wildcard address. Binding it fixes only the port,
    // which a datagram ICMP socket uses as its echo identifier.
    sockaddr_storage storage{};
    storage.ss_family = sa_family_t(m_family);
    InetAddress local(reinterpret_cast<const sockaddr*>(&storage), sizeof storage);
    local.setPort(wanted);
    if (bind(handle.get(), local.data(), local.size()) != 0) {
        // Port 0 lets the system choose a free identifier, which getsockname reads back below.
        local.setPort(0);
        bind(handle.get(), local.data(), local.size());
    }
    socklen_t length = sizeof storage;
    if (getsockname(handle.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return wanted;
    return InetAddress(reinterpret_cast<const sockaddr*>(&storage), length).port();
}

void IcmpSocket::passOnlyTypes(std::initializer_list<int> types) {
    if (!raw)
        return;
    if (m_family == AF_INET6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (int type : types)
            ICMP6_FILTER_SETPASS(type, &filter);
        setsockopt(handle.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        // The IPv4 filter names the types to drop, one bit each.
        icmp_filter filter{~0u};
        // Letting type 0 through turns the mask into 0xFFFFFFFE. A type must be from 0 to 31, as
        // the mask has 32 bits.
        for (int type : types)
            filter.data &= ~(1u << type);
        setsockopt(handle.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
}
