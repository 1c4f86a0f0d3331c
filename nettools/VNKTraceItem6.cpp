/*
 * Traces an IPv6 route with UDP probes, each sent to a port of its own, and reads the ICMPv6
 * errors they cause from the sending socket's error queue. setUp() must finish before traceHops()
 * starts: it turns on the error queue, resolves the host and binds the socket to the source
 * address. sendProbe() marks each probe by port and first payload byte, and readAnswer() accepts
 * an error only if both match. Reports are posted to the main thread, where the delegate is read.
 */
#include "nettools/VNKTraceItem6.h"

#include "nettools/ReceivedDatagram.h"
#include "nettools/VNKTraceDelegate6.h"
#include "platform/CFormat.h"
#include "platform/SystemInfo.h"

#include <QHostInfo>
#include <QtEndian>

#include <cerrno>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>

namespace {

constexpr quint16 kBasePort = 33434;
// Only used to connect the socket that finds the source address; connecting a UDP socket sends
// nothing, so no packet reaches this port.
constexpr quint16 kSourceFindingPort = 10010;
constexpr int kDataLength = 12;
constexpr int kReceiveBuffer = 512;
constexpr int kLeastMaximumHops = 30;
constexpr std::chrono::seconds kProbeTimeout{3};

// The part of this computer's host name after its first point, read once.
const QString& localDomain() {
    // Initialised once even if several runs arrive here together. The point is kept:
    // "pc.example.org" gives ".example.org", so consoleName() cuts only at a label's start. A name
    // without a point gives an empty domain.
    static const QString domain = [] {
        const QString host = QHostInfo::localHostName();
        const qsizetype point = host.indexOf(u'.');
        return point < 0 ? QString() : host.mid(point);
    }();
    return domain;
}

} // namespace

VNKTraceItem6::VNKTraceItem6() : TraceRun(kProbeTimeout) {}

void VNKTraceItem6::work() {
    const QString failure = setUp();
    if (!failure.isEmpty()) {
        failed(failure);
        return;
    }
    writeHeader(cFormat("traceroute6 to %s (%s) from %s, %d hops max, %d byte packets\n", qPrintable(m_name),
                        qPrintable(m_destination.text()), qPrintable(m_source.text()), m_maximumHops,
                        kDataLength));
    const End end = traceHops(m_maximumHops);
    m_socket.reset();
    // The console and the delegate differ here: an end that is neither Finished nor Failed prints
    // "didnt finish" but is still reported as complete.
    writeOutput(end == End::Finished ? "finished\n" : "didnt finish\n");
    if (end == End::Failed) {
        failed("Error (16)");
        return;
    }
    post([this] {
        if (m_delegate)
            m_delegate->traceComplete6(this);
    });
}

QString VNKTraceItem6::setUp() {
    m_socket.reset(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!m_socket.isValid())
        return "Error creating socket";
    // The system's limit counts only when it is above 30: 64 stays 64, while 20 or an unknown
    // limit becomes 30.
    m_maximumHops = std::max(SystemInfo::defaultHopLimit().value_or(0), kLeastMaximumHops);
    // This and the next option make the kernel attach packet info and hop limit to what it
    // delivers; readAnswer() uses the hop limit only when both are there.
    if (!m_socket.setOption(IPPROTO_IPV6, IPV6_RECVPKTINFO, 1))
        return "Error creating socket (3)";
    if (!m_socket.setOption(IPPROTO_IPV6, IPV6_RECVHOPLIMIT, 1))
        return "Error creating socket (5)";
    // The answers about our probes come back on the socket's error queue.
    if (!m_socket.setOption(IPPROTO_IPV6, IPV6_RECVERR, 1))
        return "Error creating socket (6)";
    if (QString failure = resolveHost(); !failure.isEmpty())
        return failure;
    if (!m_socket.setOption(SOL_SOCKET, SO_SNDBUF, kDataLength))
        return "Error (7)";
    // Comes last because the source address depends on the destination that resolveHost() has
    // found.
    return bindToSource();
}

QString VNKTraceItem6::resolveHost() {
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* answers = nullptr;
    if (m_host.isEmpty() || getaddrinfo(m_host.toUtf8().constData(), nullptr, &hints, &answers) != 0)
        return "Error (1)";
    // Noted now because the list is freed before the check.
    const bool whole = answers->ai_addrlen == sizeof(sockaddr_in6);
    m_destination = InetAddress(answers->ai_addr, answers->ai_addrlen);
    m_name = answers->ai_canonname ? QString::fromUtf8(answers->ai_canonname) : m_host;
    freeaddrinfo(answers);
    if (!whole || !m_destination.isValid())
        return "Error (2)";
    return m_name.isEmpty() ? "Error (3)" : QString();
}

// Binds the socket to the address the system would send from to the destination.
QString VNKTraceItem6::bindToSource() {
    const SocketHandle finder(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!finder.isValid())
        return "Error (10)";
    InetAddress target = m_destination;
    target.setPort(kSourceFindingPort);
    // Connecting makes the kernel pick a route and with it the local address, which getsockname()
    // then reads back.
    if (::connect(finder.get(), target.data(), target.size()) != 0)
        return "Error (11)";
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(finder.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "Error (12)";
    m_source = InetAddress(reinterpret_cast<const sockaddr*>(&local), length);
    if (m_source.text().isEmpty())
        return "Error (13)";
    // Port 0 lets bind() choose a free port. The address read back carries the finder's port,
    // which is still taken while the finder is open, so binding to it would fail.
    m_source.setPort(0);
    if (bind(m_socket.get(), m_source.data(), m_source.size()) != 0)
        return "Error (14)";
    // The call overwrote length with the size it returned, so it is set to the full buffer again.
    length = sizeof local;
    if (getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "Error (15)";
    return {};
}

void VNKTraceItem6::sendProbe(int hop, int sequence) {
    // A failure is only written to the output; the probe still goes out, with the hop limit set
    // before.
    if (!m_socket.setOption(IPPROTO_IPV6, IPV6_UNICAST_HOPS, hop))
        writeOutput("setsockopt IPV6_UNICAST_HOPS failed\n");
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    // Layout: byte 0 the sequence's low byte, byte 1 the hop, bytes 2 and 3 zero, then the send
    // time as big-endian seconds and microseconds. Only byte 0 is checked when an answer comes
    // back.
    QByteArray payload(kDataLength, '\0');
    payload[0] = char(sequence & 0xFF);
    payload[1] = char(hop);
    qToBigEndian<quint32>(quint32(seconds.count()), payload.data() + 4);
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds);
    qToBigEndian<quint32>(quint32(microseconds.count()), payload.data() + 8);
    InetAddress target = m_destination;
    // Sequence 5 goes to port 33439. readAnswer() must compute the port in the same way, including
    // the cut to 16 bits.
    target.setPort(quint16(kBasePort + sequence));
    sendto(m_socket.get(), payload.constData(), payload.size(), 0, target.data(), target.size());
}

std::optional<TraceRun::ProbeResult> VNKTraceItem6::readAnswer(int sequence) {
    std::optional<ReceivedDatagram> datagram =
        ReceivedDatagram::receive(m_socket.get(), kReceiveBuffer, true);
    // The second read takes a waiting datagram off the ordinary queue, where it would otherwise
    // keep the socket readable.
    if (!datagram) {
        // Nothing queued: whatever else arrived on the socket is not an answer.
        ReceivedDatagram::receive(m_socket.get(), kReceiveBuffer);
        return std::nullopt;
    }
    // While sequence 5 is awaited, a late error about sequence 4 names port 33438 instead of 33439
    // and is dropped.
    const std::optional<ReceivedDatagram::Error>& error = datagram->error;
    // The error names the probe it is about by its destination port and carries the probe's payload.
    if (!error || datagram->sender.port() != quint16(kBasePort + sequence) || datagram->data.isEmpty() ||
        quint8(datagram->data[0]) != (sequence & 0xFF))
        return std::nullopt;
    int answer = 0;
    // Code 0 is a hop limit that ran out on the way. Unreachable codes are raised by one to stay
    // clear of 0: port unreachable, code 4, which a closed port at the destination gives, becomes
    // 5. Other types, such as packet too big, are no answer.
    if (error->type == ICMP6_TIME_EXCEEDED && error->code == 0)
        answer = -1;
    else if (error->type == ICMP6_DST_UNREACH)
        answer = error->code + 1;
    else
        return std::nullopt;
    // If either value is missing, the answer still counts, with a hop limit of 0.
    int hopLimit = 0;
    if (datagram->hopLimit && datagram->hasPacketInfo)
        hopLimit = *datagram->hopLimit;
    else
        writeOutput("failed to get received hop limit or packet info\n");
    return answered(error->offender, TraceMarking::forIPv6(answer, hopLimit));
}

void VNKTraceItem6::reportHop(const QVariantMap& record) {
    post([this, record] {
        if (m_delegate)
            m_delegate->trace6GotHopResult(this, record);
    });
}

QString VNKTraceItem6::consoleName(const QString& dns, const QString& address) const {
    if (dns.isEmpty())
        return address.isEmpty() ? QStringLiteral("invalid") : address;
    QString name = dns;
    // With the local domain ".example.org", "gw.example.org" is shown as "gw", while "example.org"
    // itself does not match and stays whole.
    if (!localDomain().isEmpty() && name.endsWith(localDomain()))
        name.chop(localDomain().size());
    return name;
}

// Decided by the probe's number, not by the sender as in the IPv4 run: no break on probe 0, one on
// later probes.
bool VNKTraceItem6::breaksBeforeSender(int probe, bool firstSender) const {
    (void)firstSender;
    return probe > 0;
}

void VNKTraceItem6::failed(const QString& error) {
    post([this, error] {
        if (m_delegate)
            m_delegate->traceFailed6(this, error);
    });
}
