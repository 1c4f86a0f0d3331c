/*
 * Builds the echo requests of an IPv4 trace and recognises the packets that answer them. Nothing
 * is remembered between calls, so testAnswer() must get the same identifier, sequence, protocol
 * and destination that the request was built with. An answer either repeats the identifier and
 * sequence itself or quotes the request behind a second IP header.
 */
#include "nettools/TraceProbe4.h"

#include "nettools/EchoPacket.h"

#include <QtEndian>

#include <cstring>

namespace TraceProbe4 {
namespace {

constexpr int kIPv4MinimumHeader = 20;
constexpr quint8 kUnreachable = 3;
constexpr quint8 kTimeExceeded = 11;

// The header length of an IPv4 header at the start of the bytes; 0 when it is malformed.
qsizetype headerLength(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return 0;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, while 0x44 gives 16 and
    // is refused.
    const qsizetype length = (quint8(bytes[0]) & 0x0F) * 4;
    return length >= kIPv4MinimumHeader ? length : 0;
}

// Whether an ICMP message carries our identifier and probe sequence.
bool isOurRequest(QByteArrayView message, int sequence, quint16 ident) {
    // Reads up to byte 7, so callers check the length first. Sequence 257 is compared as 1.
    return qFromBigEndian<quint16>(message.data() + 4) == ident &&
           qFromBigEndian<quint16>(message.data() + 6) == (sequence & 0xFF);
}

} // namespace

QByteArray icmpMessage(quint16 ident, int sequence) {
    QByteArray message = EchoPacket::request(EchoPacket::kEchoRequest, ident, quint16(sequence & 0xFF),
                                             QByteArray(kIcmpLength - EchoPacket::kHeaderSize, '\0'), true);
    // In ones' complement arithmetic 0xFFFF and 0 are the same value, so the receiver's check
    // still succeeds.
    if (qFromBigEndian<quint16>(message.constData() + 2) == 0)
        qToBigEndian<quint16>(0xFFFF, message.data() + 2);
    return message;
}

QByteArray ipPacket(quint16 ident, int sequence, int timeToLive, int protocol, quint32 destination) {
    QByteArray header(kIPv4MinimumHeader, '\0');
    header[0] = 0x45;
    qToBigEndian<quint16>(kPacketLength, header.data() + 2);
    qToBigEndian<quint16>(quint16(ident + sequence), header.data() + 4);
    header[8] = char(timeToLive);
    header[9] = char(protocol);
    std::memcpy(header.data() + 16, &destination, 4);
    return header + icmpMessage(ident, sequence);
}

Answer testAnswer(QByteArrayView packet, int sequence, quint16 ident, int protocol, quint32 destination) {
    const qsizetype outer = headerLength(packet);
    if (outer == 0 || packet.size() < outer + EchoPacket::kHeaderSize)
        return {};
    const QByteArrayView message = packet.sliced(outer);
    const quint8 type = quint8(message[0]);
    const quint8 code = quint8(message[1]);
    const int timeToLive = quint8(packet[8]);
    if (type == EchoPacket::kEchoReply && isOurRequest(message, sequence, ident))
        return {-2, 0, timeToLive};
    // Time exceeded with code 1 concerns fragment reassembly, not a hop, and is ignored.
    if (type != kUnreachable && !(type == kTimeExceeded && code == 0))
        return {};
    // The quoted probe: its IP header, then at least the ICMP header.
    const QByteArrayView quoted = message.sliced(EchoPacket::kHeaderSize);
    const qsizetype inner = headerLength(quoted);
    if (inner == 0 || quoted.size() < inner + EchoPacket::kHeaderSize || quint8(quoted[9]) != protocol ||
        std::memcmp(quoted.data() + 16, &destination, 4) != 0 ||
        !isOurRequest(quoted.sliced(inner), sequence, ident))
        return {};
    // Only this code carries an MTU in bytes 6 and 7 of the message.
    const int nextHopMtu =
        type == kUnreachable && code == 4 ? qFromBigEndian<quint16>(message.data() + 6) : 0;
    return {type == kTimeExceeded ? -1 : code + 1, nextHopMtu, timeToLive};
}

} // namespace TraceProbe4
