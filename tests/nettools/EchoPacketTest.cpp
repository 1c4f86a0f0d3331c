/*
 * Checks the building of ICMP echo messages and the acceptance of replies, purely on byte arrays
 * and without opening a socket. Messages come from payload() and request(); their fields and
 * checksums are compared with literal bytes. For the parsing tests a reply is wrapped in a minimal
 * IPv4 header made here, and variants of it with a spoiled field or a shortened length must be
 * refused by echoReply4. The IPv6 functions are handed the bare message, since they get no IP
 * header.
 */
#include "nettools/EchoPacket.h"

#include "nettools/InternetChecksum.h"

#include <gtest/gtest.h>

namespace {

using namespace EchoPacket;

TEST(EchoPacket, RequestCarriesItsSequenceAndTheCountdownText) {
    struct Case {
        qint64 sequence;
        const char* number;
    };
    // The number counts down from 99 and starts again every 100 sequences: 65535 leaves 35 after
    // division by 100, and 99 - 35 gives 64.
    for (const Case& c : {Case{0, "99"}, Case{1, "98"}, Case{99, "0"}, Case{100, "99"}, Case{65535, "64"}}) {
        SCOPED_TRACE(c.sequence);
        const QByteArray text = payload(c.sequence);
        EXPECT_EQ(text.size(), 56);
        // The number is padded to 28 characters and the phrase has 28 more, which keeps the
        // payload at 56 bytes however many digits the number has.
        EXPECT_EQ(text, QByteArray(c.number).rightJustified(28, ' ') + " bottles of beer on the wall");
    }
    const QByteArray packet = request(kEchoRequest, 0xBEEF, 0x0102, payload(0), true);
    // Eight bytes of ICMP header and 56 of payload.
    ASSERT_EQ(packet.size(), 64);
    EXPECT_EQ(QByteArray(packet.constData(), 2), QByteArray("\x08\x00", 2));
    EXPECT_EQ(packet.mid(4, 4), QByteArray("\xBE\xEF\x01\x02", 4));
    // A message with its checksum in place sums to zero.
    EXPECT_EQ(internetChecksum(packet), 0);
    const QByteArray ipv6 = request(kEcho6Request, 1, 2, payload(0), false);
    EXPECT_EQ(quint8(ipv6[0]), 128);
    // With the last argument false the checksum field stays zero. An ICMPv6 checksum also covers
    // the IP addresses, which are not known here; the kernel fills it in.
    EXPECT_EQ(ipv6.mid(2, 2), QByteArray(2, '\0'));
}

TEST(EchoPacket, ChecksumOfOddLengthsAndCarries) {
    // The words 0001, F203, F4F5 and F6F7 add up to 2DDF0; folding the carry back gives DDF2,
    // whose complement is 220D.
    EXPECT_EQ(internetChecksum(QByteArray("\x00\x01\xF2\x03\xF4\xF5\xF6\xF7", 8)), 0x220D);
    // A last odd byte counts as the high half of a word: FF00, complemented to 00FF.
    EXPECT_EQ(internetChecksum(QByteArray("\xFF", 1)), 0x00FF);
    EXPECT_EQ(internetChecksum(QByteArray()), 0xFFFF);
}

// An IPv4 packet around an ICMP message: header length in words, time-to-live 57, protocol ICMP.
QByteArray ipv4Packet(const QByteArray& message, int headerWords = 5) {
    // The total length and header checksum stay zero, so the accepted cases also show that the
    // parser does not rely on them.
    QByteArray header(headerWords * 4, '\0');
    header[0] = char(0x40 | headerWords);
    header[8] = char(57);
    header[9] = 1;
    return header + message;
}

QByteArray reply(quint16 identifier, quint16 sequence) {
    return request(kEchoReply, identifier, sequence, payload(sequence), true);
}

TEST(EchoPacket, OnlyWellFormedRepliesToOurIdentifierPass) {
    const QByteArray good = reply(0x1234, 7);
    QByteArray badChecksum = good;
    // Byte 20 is one of the padding spaces of the payload, so only the checksum can give the
    // change away.
    badChecksum[20] = 'x';
    QByteArray codeOne = good;
    codeOne[1] = 1; // the checksum no longer holds either: rebuild it
    // The checksum is computed over a message whose own checksum field is zero, so the old value
    // has to go first.
    codeOne[2] = codeOne[3] = 0;
    const quint16 sum = internetChecksum(codeOne);
    codeOne[2] = char(sum >> 8);
    codeOne[3] = char(sum);
    QByteArray version6 = ipv4Packet(good);
    version6[0] = char(0x65);
    QByteArray udp = ipv4Packet(good);
    udp[9] = 17;
    struct Case {
        const char* name;
        QByteArray packet;
        bool passes;
    };
    // The lengths sit on the edges: 4 words claim a 16-byte header, 15 words claim 60 bytes in a
    // packet cut to 40, and 27 bytes are one short of a 20-byte IP header plus the 8-byte ICMP
    // header.
    const Case cases[] = {
        {"a reply", ipv4Packet(good), true},
        {"a reply after IP options", ipv4Packet(good, 6), true},
        {"checksum does not hold", ipv4Packet(badChecksum), false},
        {"an echo request", ipv4Packet(request(kEchoRequest, 0x1234, 7, payload(7), true)), false},
        {"code 1", ipv4Packet(codeOne), false},
        {"another identifier", ipv4Packet(reply(0x1235, 7)), false},
        {"not IPv4", version6, false},
        {"not ICMP", udp, false},
        {"header length below 20", ipv4Packet(good, 4), false},
        {"header longer than the packet", ipv4Packet(good.left(8), 15).left(40), false},
        {"shorter than 28 bytes", ipv4Packet(good).left(27), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Reply> parsed = echoReply4(c.packet, true, 0x1234);
        ASSERT_EQ(parsed.has_value(), c.passes);
        if (c.passes) {
            EXPECT_EQ(parsed->sequence, 7);
            // The size is that of the ICMP message; the IP header is not counted.
            EXPECT_EQ(parsed->bytes, 64);
            EXPECT_EQ(parsed->ttl, 57);
        }
    }
    // Without the IP header (a datagram socket), the message alone is tested.
    EXPECT_TRUE(echoReply4(good, false, 0x1234));
    EXPECT_FALSE(echoReply4(good.left(7), false, 0x1234));
    EXPECT_FALSE(echoReply4(good, false, 0x4321));
}

TEST(EchoPacket, IPv6RepliesCarryNoTimeToLive) {
    const QByteArray good = request(kEcho6Reply, 0x1234, 3, payload(3), false);
    const std::optional<Reply> parsed = echoReply6(good, 0x1234);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sequence, 3);
    EXPECT_FALSE(parsed->ttl);
    EXPECT_FALSE(echoReply6(good.left(7), 0x1234));
    EXPECT_FALSE(echoReply6(request(kEcho6Request, 0x1234, 3, {}, false), 0x1234));
    EXPECT_FALSE(echoReply6(good, 0x1235));
}

} // namespace
