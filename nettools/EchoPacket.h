#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// ICMP and ICMPv6 echo messages: the requests a ping sends and the tests its replies must pass.
namespace EchoPacket {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kEcho6Request = 128;
constexpr quint8 kEcho6Reply = 129;
constexpr int kHeaderSize = 8;

// The 56 characters a request carries: "%28zd bottles of beer on the wall" of 99 - (sequence mod 100).
QByteArray payload(qint64 sequence);
// Type, code 0, checksum (the Internet checksum when asked, else 0), identifier, sequence, payload.
QByteArray request(quint8 type, quint16 identifier, quint16 sequence, const QByteArray& payload,
                   bool requiresChecksum);

// Where the ICMP message of a received IPv4 packet starts, for a packet of at least 28 bytes whose version
// is 4, whose protocol is ICMP and that holds its IP header and an ICMP header; nothing otherwise.
std::optional<qsizetype> icmpHeaderOffsetInIPv4Packet(QByteArrayView packet);
// The time-to-live of such a packet.
std::optional<int> ipv4TTLFromPacket(QByteArrayView packet);

struct Reply {
    quint16 sequence = 0;
    // The length of the ICMP or ICMPv6 message, without any IP header.
    int bytes = 0;
    // IPv4 with the IP header only.
    std::optional<int> ttl;
};

// An IPv4 echo reply to the identifier whose checksum holds, with or without its IP header in front.
std::optional<Reply> echoReply4(QByteArrayView packet, bool withIpHeader, quint16 identifier);
// An ICMPv6 echo reply to the identifier (the system checks ICMPv6 checksums).
std::optional<Reply> echoReply6(QByteArrayView packet, quint16 identifier);

} // namespace EchoPacket
