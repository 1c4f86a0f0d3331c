/*
 * Builds echo requests and tests received bytes against one identifier. An IPv4 reply is first
 * stripped of its IP header, if it has one, then its checksum is verified, and only then does it
 * meet the test of type, code and identifier that it shares with ICMPv6. Fields of two bytes are
 * read and written in network byte order.
 */
#include "nettools/EchoPacket.h"

#include "nettools/InternetChecksum.h"

#include <QtEndian>

namespace EchoPacket {
namespace {

constexpr int kIPv4MinimumPacket = 28;
constexpr quint8 kProtocolICMP = 1;

// A message of the given type and code 0 to the identifier.
std::optional<Reply> echoMessage(QByteArrayView message, quint8 type, quint16 identifier) {
    if (message.size() < kHeaderSize || quint8(message[0]) != type || message[1] != 0 ||
        qFromBigEndian<quint16>(message.data() + 4) != identifier)
        return std::nullopt;
    return Reply{qFromBigEndian<quint16>(message.data() + 6), int(message.size()), std::nullopt};
}

} // namespace

QByteArray payload(qint64 sequence) {
    // Sequence 0 gives 99, 99 gives 0 and 100 starts again at 99. Padding the number to 28 keeps
    // the payload's length the same for one digit or two.
    return QByteArray::number(99 - sequence % 100).rightJustified(28, ' ') + " bottles of beer on the wall";
}

QByteArray request(quint8 type, quint16 identifier, quint16 sequence, const QByteArray& payload,
                   bool requiresChecksum) {
    QByteArray packet(kHeaderSize, '\0');
    packet[0] = char(type);
    qToBigEndian<quint16>(identifier, packet.data() + 4);
    qToBigEndian<quint16>(sequence, packet.data() + 6);
    packet += payload;
    // The checksum comes last: it covers the payload and must be computed while its own field is
    // still zero.
    if (requiresChecksum)
        qToBigEndian<quint16>(internetChecksum(packet), packet.data() + 2);
    return packet;
}

std::optional<qsizetype> icmpHeaderOffsetInIPv4Packet(QByteArrayView packet) {
    if (packet.size() < kIPv4MinimumPacket || (quint8(packet[0]) >> 4) != 4 ||
        quint8(packet[9]) != kProtocolICMP)
        return std::nullopt;
    // The low four bits count words of four bytes: 5 means 20 bytes and 15 means 60, so a packet
    // that passed the minimum of 28 can still be too short.
    const qsizetype headerLength = (quint8(packet[0]) & 0x0F) * 4;
    // A header length below the fixed part of the header is malformed.
    if (headerLength < 20 || packet.size() < headerLength + kHeaderSize)
        return std::nullopt;
    return headerLength;
}

std::optional<int> ipv4TTLFromPacket(QByteArrayView packet) {
    if (!icmpHeaderOffsetInIPv4Packet(packet))
        return std::nullopt;
    // Byte 8 exists, because the offset test above has already required 28 bytes.
    return quint8(packet[8]);
}

std::optional<Reply> echoReply4(QByteArrayView packet, bool withIpHeader, quint16 identifier) {
    QByteArrayView message = packet;
    if (withIpHeader) {
        const std::optional<qsizetype> offset = icmpHeaderOffsetInIPv4Packet(packet);
        if (!offset)
            return std::nullopt;
        message = packet.sliced(*offset);
    }
    if (message.size() < kHeaderSize)
        return std::nullopt;
    QByteArray unchecked = message.toByteArray();
    // The sender computed the checksum with this field at zero, so it is cleared in a copy before
    // the sum is repeated.
    unchecked[2] = unchecked[3] = 0;
    if (internetChecksum(unchecked) != qFromBigEndian<quint16>(message.data() + 2))
        return std::nullopt;
    std::optional<Reply> reply = echoMessage(message, kEchoReply, identifier);
    if (reply && withIpHeader)
        reply->ttl = ipv4TTLFromPacket(packet);
    return reply;
}

std::optional<Reply> echoReply6(QByteArrayView packet, quint16 identifier) {
    return echoMessage(packet, kEcho6Reply, identifier);
}

} // namespace EchoPacket
