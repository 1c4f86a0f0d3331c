/*
 * Checks the bytes of an IPv4 probe, the matching of received packets to that probe, and the
 * markers made from the resulting codes. Answers are built by hand around a probe from ipPacket,
 * then changed in one respect at a time, so a rejected case points at the field that was compared.
 * The codes testAnswer gives are the same kind of number that the marking test feeds to
 * TraceMarking.
 */
#include "nettools/TraceProbe4.h"

#include "QtPrinting.h"
#include "nettools/InternetChecksum.h"
#include "nettools/TraceMarking.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

using namespace TraceProbe4;

// inet_addr gives the address in network byte order, so its bytes appear in the packet as C0 00 02
// 09.
const quint32 kDestination = inet_addr("192.0.2.9");
constexpr quint16 kIdent = 0xABCD;

TEST(TraceProbe4, ProbeCarriesItsHeaderAndEcho) {
    const QByteArray packet = ipPacket(kIdent, 4, 7, 1, kDestination);
    // 20 bytes of IP header, 8 of ICMP header and 44 of zero payload make 72, the 0x0048 in the
    // header's length field.
    ASSERT_EQ(packet.size(), 72);
    // The packet's identification is the identifier plus the sequence: 0xABCD + 4 = 0xABD1. The
    // literal has zero bytes inside, so its length must be given.
    EXPECT_EQ(packet.left(12), QByteArray("\x45\x00\x00\x48\xAB\xD1\x00\x00\x07\x01\x00\x00", 12));
    // The source address stays zero; the destination follows it.
    EXPECT_EQ(packet.mid(12, 8), QByteArray("\0\0\0\0\xC0\x00\x02\x09", 8));
    const QByteArray echo = packet.mid(20);
    EXPECT_EQ(echo, icmpMessage(kIdent, 4));
    EXPECT_EQ(echo.left(2), QByteArray("\x08\x00", 2));
    EXPECT_EQ(echo.mid(4, 4), QByteArray("\xAB\xCD\x00\x04", 4));
    // Summing a message that already holds its correct checksum gives 0.
    EXPECT_EQ(internetChecksum(echo), 0);
    EXPECT_EQ(echo.mid(8), QByteArray(44, '\0'));
    // Only the low 8 bits of the sequence travel.
    EXPECT_EQ(icmpMessage(kIdent, 260).mid(6, 2), QByteArray("\x00\x04", 2));
}

// An IPv4 packet from a router: its header (time-to-live 60), then an ICMP message.
QByteArray answerPacket(int type, int code, const QByteArray& body, int headerWords = 5) {
    QByteArray header(headerWords * 4, '\0');
    // The low half of the first byte counts 32-bit words: 5 gives 0x45 and a 20-byte header, 4
    // gives 0x44 and 16 bytes.
    header[0] = char(0x40 | headerWords);
    header[8] = 60;
    header[9] = 1;
    QByteArray message(8, '\0');
    message[0] = char(type);
    message[1] = char(code);
    return header + message + body;
}

TEST(TraceProbe4, AnswersQuotingOurProbe) {
    const QByteArray probe = ipPacket(kIdent, 4, 7, 1, kDestination);
    QByteArray mtuAnswer = answerPacket(3, 4, probe);
    // The next-hop MTU sits in the last two bytes of the ICMP header, after 20 bytes of IP header:
    // 0x05DC is 1500.
    mtuAnswer[20 + 6] = 0x05;
    mtuAnswer[20 + 7] = char(0xDC);
    QByteArray echoReply = answerPacket(0, 0, {});
    echoReply.replace(20 + 4, 4, QByteArray("\xAB\xCD\x00\x04", 4));
    QByteArray shortIhl = probe;
    // Claims a quoted header of four words, 16 bytes, while the bytes themselves stay as they
    // were.
    shortIhl[0] = 0x44;
    struct Case {
        const char* name;
        QByteArray packet;
        int code;
        int nextHopMtu;
    };
    // Code -1 is time exceeded on the way, -2 an echo reply, and an unreachable is its ICMP code
    // plus one, so code 1 gives 2. 0 means the packet does not answer this probe. A quote of 28
    // bytes is enough, as it reaches the end of the echo header.
    const Case cases[] = {
        {"time exceeded", answerPacket(11, 0, probe), -1, 0},
        {"time exceeded quoting only the headers", answerPacket(11, 0, probe.left(28)), -1, 0},
        {"host unreachable", answerPacket(3, 1, probe), 2, 0},
        {"fragmentation needed", mtuAnswer, 5, 1500},
        {"echo reply", echoReply, -2, 0},
        {"reassembly time exceeded", answerPacket(11, 1, probe), 0, 0},
        {"a redirect", answerPacket(5, 0, probe), 0, 0},
        {"quoting another probe", answerPacket(11, 0, ipPacket(kIdent, 5, 7, 1, kDestination)), 0, 0},
        {"quoting another identifier", answerPacket(11, 0, ipPacket(kIdent + 1, 4, 7, 1, kDestination)), 0,
         0},
        {"quoting another destination",
         answerPacket(11, 0, ipPacket(kIdent, 4, 7, 1, inet_addr("192.0.2.10"))), 0, 0},
        {"quoting another protocol", answerPacket(11, 0, ipPacket(kIdent, 4, 7, 17, kDestination)), 0, 0},
        // The quoted echo header is cut after its checksum: its identifier and sequence are not there.
        {"quote cut inside the echo header", answerPacket(11, 0, probe.left(24)), 0, 0},
        {"quoted header length below 20", answerPacket(11, 0, shortIhl), 0, 0},
        {"outer header length below 20", answerPacket(11, 0, probe, 4), 0, 0},
        {"shorter than a header and an ICMP header", answerPacket(11, 0, {}).left(27), 0, 0},
        {"nothing", QByteArray(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = testAnswer(c.packet, 4, kIdent, 1, kDestination);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.nextHopMtu, c.nextHopMtu);
        // The time-to-live, 60 from answerPacket, is checked just for packets taken as answers.
        if (c.code != 0) {
            EXPECT_EQ(answer.timeToLive, 60);
        }
    }
}

TEST(TraceMarking, MarkersAndWhetherTheTraceMayStop) {
    using Outcome = TraceMarking::Outcome;
    struct Case {
        int answer;
        int timeToLive;
        TraceMarking expected;
    };
    // Unreachable codes arrive plus one, so 8 prints as " !<7>". A reached answer whose
    // time-to-live is 1 or 0 gets "!". The MTU of 1500 is passed in each case but shows in the
    // marker for 5 alone.
    const Case ipv4[] = {
        {-1, 60, {"", Outcome::Passed}},
        {-2, 60, {"", Outcome::Reached}},
        {-2, 1, {"!", Outcome::Reached}},
        {1, 60, {"!N", Outcome::Unreachable}},
        {2, 60, {"!H", Outcome::Unreachable}},
        {3, 60, {"!P", Outcome::Reached}},
        {4, 60, {"", Outcome::Reached}},
        {4, 0, {"!", Outcome::Reached}},
        {5, 60, {"!F-1500", Outcome::Unreachable}},
        {6, 60, {"!S", Outcome::Unreachable}},
        {14, 60, {"!X", Outcome::Unreachable}},
        {15, 60, {"!V", Outcome::Unreachable}},
        {16, 60, {"!C", Outcome::Unreachable}},
        {8, 60, {" !<7>", Outcome::Unreachable}},
        {17, 60, {" !<16>", Outcome::Unreachable}},
    };
    for (const Case& c : ipv4) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(TraceMarking::forIPv4(c.answer, c.timeToLive, 1500), c.expected);
    }
    // The same numbers mean other things here: 2 is "!P" without reaching the destination, and 5,
    // not 4, is the plain reached case.
    const Case ipv6[] = {
        {-1, 60, {"", Outcome::Passed}},       {1, 60, {"!N", Outcome::Unreachable}},
        {2, 60, {"!P", Outcome::Unreachable}}, {3, 60, {"!S", Outcome::Unreachable}},
        {4, 60, {"!A", Outcome::Unreachable}}, {5, 60, {"", Outcome::Reached}},
        {5, 1, {"!", Outcome::Reached}},       {7, 60, {"", Outcome::Passed}},
    };
    for (const Case& c : ipv6) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(TraceMarking::forIPv6(c.answer, c.timeToLive), c.expected);
    }
}

} // namespace
