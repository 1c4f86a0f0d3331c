/*
 * Assembles DNS replies and ICMP packets byte by byte in network order, from small helpers that
 * each return one finished part. Lengths and checksums are computed from the parts, so a packet is
 * consistent unless its seed damages it on purpose. Offsets inside a DNS reply are fixed by the
 * single question that dnsReply writes, and the ICMP seeds share one identifier and sequence
 * number.
 */
#include "PacketSeeds.h"

#include "nettools/EchoPacket.h"
#include "nettools/InternetChecksum.h"
#include "nettools/TraceProbe4.h"

#include <QStringList>
#include <QtEndian>

#include <netinet/in.h>

namespace PacketSeeds {
namespace {

// DNS

constexpr quint16 typeAddress = 1;
constexpr quint16 typeAlias = 5;
constexpr quint16 typePointer = 12;
// Where the question's name starts, and its label "arpa" in "1.0.0.127.in-addr.arpa".
constexpr quint16 questionOffset = 12;
// The name starts at 12, and the labels before "arpa" take 2, 2, 2, 4 and 8 bytes with their
// length bytes: 12 + 18 = 30. Other labels in the question would move it.
constexpr quint16 arpaOffset = 30;

QByteArray bigEndian16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Each label is preceded by its length and a zero byte ends the name, so "localhost" takes 11
// bytes. Nothing limits the length here.
QByteArray encodedName(const QList<QByteArray>& labels) {
    QByteArray name;
    for (const QByteArray& label : labels)
        name += char(label.size()) + label;
    return name + '\0';
}

QByteArray pointerTo(quint16 offset) {
    // The two top bits mark a compression pointer and leave 14 for the offset: 12 becomes 0xC00C.
    return bigEndian16(quint16(0xC000 | offset));
}

QByteArray record(quint16 type, const QByteArray& data) {
    // The record's name is a pointer to the question, so 12 bytes precede the data: 2 for the
    // name, 2 each for type and class, 4 for the time to live and 2 for the length.
    return pointerTo(questionOffset) + bigEndian16(type) + bigEndian16(1) + QByteArray::fromHex("00000e10") +
           bigEndian16(quint16(data.size())) + data;
}

QByteArray dnsReply(const QList<QByteArray>& answers, int responseCode = 0) {
    // The response code sits in the low four bits of the flags, so 3 gives 0x8183. The answer
    // count follows the list.
    QByteArray reply = bigEndian16(0x2A17) + bigEndian16(quint16(0x8180 | responseCode)) + bigEndian16(1) +
                       bigEndian16(quint16(answers.size())) + bigEndian16(0) + bigEndian16(0);
    reply +=
        encodedName({"1", "0", "0", "127", "in-addr", "arpa"}) + bigEndian16(typePointer) + bigEndian16(1);
    for (const QByteArray& answer : answers)
        reply += answer;
    return reply;
}

// ICMP

constexpr quint16 identifier = 0x4F56;
// The ICMP target looks for this sequence and identifier with constants of its own; both places
// have to agree, or the replies would no longer match.
constexpr int sequence = 7;
constexpr quint8 timeExceeded = 11;
constexpr quint8 unreachable = 3;

QByteArray ipv4Header(int payloadSize, int timeToLive, quint32 source, int optionWords = 0) {
    QByteArray header(20 + 4 * optionWords, '\0');
    // The low four bits count the header in 32-bit words: two option words make 28 bytes and 0x47.
    // More than ten option words would not fit.
    header[0] = char(0x40 | (5 + optionWords));
    qToBigEndian<quint16>(quint16(header.size() + payloadSize), header.data() + 2);
    header[8] = char(timeToLive);
    header[9] = char(IPPROTO_ICMP);
    qToBigEndian<quint32>(source, header.data() + 12);
    qToBigEndian<quint32>(0x7F000001, header.data() + 16);
    // Last, since the checksum covers the whole header and its own field must still be zero.
    qToBigEndian<quint16>(internetChecksum(header), header.data() + 10);
    return header;
}

QByteArray withIpHeader(const QByteArray& message, int timeToLive, quint32 source, int optionWords = 0) {
    return ipv4Header(int(message.size()), timeToLive, source, optionWords) + message;
}

QByteArray echoReply(quint8 type, quint16 ident) {
    return EchoPacket::request(type, ident, sequence, EchoPacket::payload(sequence),
                               type == EchoPacket::kEchoReply);
}

// An error about our probe, quoting as much of it as the router sends back.
QByteArray errorAbout(quint8 type, quint8 code, quint16 nextHopMtu, qsizetype quoted) {
    QByteArray message(EchoPacket::kHeaderSize, '\0');
    message[0] = char(type);
    message[1] = char(code);
    qToBigEndian<quint16>(nextHopMtu, message.data() + 6);
    // With 28 bytes quoted, the router returns the probe's 20-byte IP header and the first 8 bytes
    // after it.
    message += TraceProbe4::ipPacket(identifier, sequence, 3, IPPROTO_ICMP, qToBigEndian<quint32>(0x7F000001))
                   .left(quoted);
    // The checksum also covers the quoted probe, so it can be computed only once that is appended.
    qToBigEndian<quint16>(internetChecksum(message), message.data() + 2);
    return message;
}

} // namespace

Seeds dnsReplies() {
    const QByteArray localhost = record(typePointer, encodedName({"localhost"}));
    // The answer's data follows the reply's header and question, its name pointer, type, class, time to
    // live and length.
    const quint16 answerData = quint16(dnsReply({}).size() + 12);
    // Five labels of the greatest length, 63, take 320 bytes with their length bytes, beyond the
    // 255 a DNS name may have, though each label alone is valid.
    QByteArray tooLong;
    for (int label = 0; label < 5; ++label)
        tooLong += char(63) + QByteArray(63, 'a' + char(label));
    // The compressed name drops its closing zero and points to "arpa" instead, reading
    // gateway.example.arpa. In the loop, header and question take 40 bytes, so the answer's data
    // lies at 52 and holds a pointer to 52, itself. The escaped label contains a dot that
    // separates nothing. The cut reply still announces the full length.
    return {
        {"pointer", dnsReply({localhost})},
        {"compressed-name", dnsReply({record(typePointer, encodedName({"gateway", "example"}).chopped(1) +
                                                              pointerTo(arpaOffset))})},
        {"alias-then-pointer",
         dnsReply({record(typeAlias, encodedName({"alias", "example", "net"})), localhost})},
        {"addresses-then-pointer",
         dnsReply({record(typeAddress, QByteArray::fromHex("7f000001")),
                   record(typeAddress, QByteArray::fromHex("0a000001")), localhost})},
        {"escaped-name",
         dnsReply({record(typePointer, encodedName({QByteArray("a.b\\c d\xff", 8), "example"}))})},
        {"no-such-name", dnsReply({}, 3)},
        {"pointer-loop",
         dnsReply({pointerTo(questionOffset) + bigEndian16(typePointer) + bigEndian16(1) +
                   QByteArray::fromHex("00000e10") + bigEndian16(2) + pointerTo(answerData)})},
        {"name-too-long", dnsReply({record(typePointer, tooLong + '\0')})},
        {"cut-short", dnsReply({localhost}).chopped(5)},
    };
}

Seeds icmpPackets() {
    const QByteArray reply = echoReply(EchoPacket::kEchoReply, identifier);
    return {
        {"echo-reply", withIpHeader(reply, 64, 0x7F000001)},
        {"echo-reply-bare", reply},
        {"echo-reply-with-options", withIpHeader(reply, 61, 0x0A000001, 2)},
        {"echo-reply-of-another",
         withIpHeader(echoReply(EchoPacket::kEchoReply, identifier + 1), 64, 0x7F000001)},
        {"echo6-reply", echoReply(EchoPacket::kEcho6Reply, identifier)},
        {"time-exceeded", withIpHeader(errorAbout(timeExceeded, 0, 0, 28), 254, 0x0A000001)},
        {"time-exceeded-whole-probe",
         withIpHeader(errorAbout(timeExceeded, 0, 0, TraceProbe4::kPacketLength), 253, 0x0A000002)},
        {"port-unreachable", withIpHeader(errorAbout(unreachable, 3, 0, 28), 60, 0x7F000001)},
        {"fragmentation-needed", withIpHeader(errorAbout(unreachable, 4, 1400, 28), 250, 0x0A000003)},
    };
}

} // namespace PacketSeeds
