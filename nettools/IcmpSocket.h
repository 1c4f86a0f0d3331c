#pragma once

#include "nettools/SocketHandle.h"

#include <QtGlobal>

// An ICMP (IPv4) or ICMPv6 socket. A datagram socket where the system grants them to this process
// (net.ipv4.ping_group_range), else a raw one where the process may open it. A datagram socket receives
// only the echo replies to its own identifier and the errors about its own requests, without the IP header;
// a raw one receives every ICMP message, IPv4 ones with their IP header.
struct IcmpSocket {
    SocketHandle handle;
    bool raw = false;
    // Why neither kind could be opened (an errno value).
    int error = 0;

    static IcmpSocket open(int family);

    bool isValid() const { return handle.isValid(); }
    // The echo identifier that requests from this socket carry. The system sets it on a datagram socket:
    // it is the wanted one unless another socket has it already. A raw socket sends what it is given.
    quint16 useIdentifier(quint16 wanted);
    // Lets a raw socket receive only the given ICMP or ICMPv6 types; the system filters a datagram socket.
    void passOnlyTypes(std::initializer_list<int> types);

private:
    int m_family = 0;
};
