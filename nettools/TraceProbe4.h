#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The probes of an IPv4 trace (ICMP echo requests with a rising time-to-live) and the test of what comes
// back. The probe sequence counts probes over the whole run from 1; requests carry its low 8 bits.
namespace TraceProbe4 {

constexpr int kPacketLength = 72;
constexpr int kIcmpLength = kPacketLength - 20;

// The answer to a probe: -1 time exceeded, -2 echo reply, n > 0 unreachable with code n - 1, 0 not ours.
struct Answer {
    int code = 0;
    // The next-hop MTU of a "fragmentation needed" answer, else 0.
    int nextHopMtu = 0;
    // The time-to-live the answer arrived with.
    int timeToLive = 0;
};

// The echo request: type 8, the identifier, the sequence's low 8 bits, zero data, and the Internet
// checksum (sent as 0xFFFF where it comes out 0).
QByteArray icmpMessage(quint16 ident, int sequence);
// The request behind an IPv4 header of our own: version 4, 20 bytes, identification ident + sequence, the
// time-to-live, the protocol, the destination (network byte order); the system fills in the rest.
QByteArray ipPacket(quint16 ident, int sequence, int timeToLive, int protocol, quint32 destination);

// Tests an IPv4 packet (its IP header first) as a raw socket gets it: an echo reply to the probe, or a
// time-exceeded or unreachable message that quotes it (its protocol, destination, identifier and sequence).
Answer testAnswer(QByteArrayView packet, int sequence, quint16 ident, int protocol, quint32 destination);

} // namespace TraceProbe4
