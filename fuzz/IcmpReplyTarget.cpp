// Packets that reach ping and the IPv4 trace: echo replies of IPv4 (with and without their IP header) and
// IPv6, and the time-exceeded and unreachable messages that quote a probe. Each packet is tried as it
// came and with its ICMP checksum made right, as a peer that means harm would send it.
#include "FuzzTarget.h"
#include "nettools/EchoPacket.h"
#include "nettools/InternetChecksum.h"
#include "nettools/TraceProbe4.h"

#include <QtEndian>

#include <netinet/in.h>

namespace {

// What the seeds' probes carried.
constexpr quint16 identifier = 0x4F56;
constexpr int sequence = 7;
constexpr quint32 destination = 0x7F000001; // 127.0.0.1

// The packet with the checksum of the ICMP message at the offset made right.
QByteArray withChecksum(QByteArrayView packet, qsizetype offset) {
    QByteArray fixed = packet.toByteArray();
    if (fixed.size() < offset + EchoPacket::kHeaderSize)
        return fixed;
    fixed[offset + 2] = fixed[offset + 3] = 0;
    qToBigEndian<quint16>(internetChecksum(QByteArrayView(fixed).sliced(offset)), fixed.data() + offset + 2);
    return fixed;
}

void readPacket(QByteArrayView packet) {
    EchoPacket::echoReply4(packet, true, identifier);
    EchoPacket::echoReply4(packet, false, identifier);
    EchoPacket::echoReply6(packet, identifier);
    EchoPacket::ipv4TTLFromPacket(packet);
    TraceProbe4::testAnswer(packet, sequence, identifier, IPPROTO_ICMP, qToBigEndian(destination));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView packet(reinterpret_cast<const char*>(data), qsizetype(size));
    readPacket(packet);
    readPacket(withChecksum(packet, 0));
    if (const std::optional<qsizetype> offset = EchoPacket::icmpHeaderOffsetInIPv4Packet(packet))
        readPacket(withChecksum(packet, *offset));
    return 0;
}
