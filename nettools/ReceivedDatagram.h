#pragma once

#include "nettools/InetAddress.h"

#include <QByteArray>

#include <optional>

// One datagram taken from a socket, with what its control messages said.
struct ReceivedDatagram {
    // What an ICMP or ICMPv6 error said about a datagram of ours; the datagram's own bytes are then the data.
    struct Error {
        quint8 type = 0;
        quint8 code = 0;
        // The next-hop MTU of a "fragmentation needed" error.
        quint32 info = 0;
        // The host that sent the error.
        InetAddress offender;
    };

    QByteArray data;
    InetAddress sender;
    // The IPv4 time-to-live or IPv6 hop limit the datagram arrived with, when the socket asked for it.
    std::optional<int> hopLimit;
    // Whether IPv6 packet information came along.
    bool hasPacketInfo = false;
    std::optional<Error> error;

    // Takes one datagram of at most `maximum` bytes without waiting, from the socket's error queue when
    // asked; nothing when there is none or the receive fails (errno tells).
    static std::optional<ReceivedDatagram> receive(int descriptor, int maximum, bool fromErrorQueue = false);
};
