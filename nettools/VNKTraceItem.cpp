/*
 * Runs an IPv4 trace: work() prepares sockets and destination, then leaves the hop loop to
 * traceHops() of the base class, which the sendProbe() and readAnswer() overrides serve. Whether
 * m_receiveSocket is raw decides how probes are built, sent and read. Both ways of reading boil an
 * answer down to one code for TraceMarking: -2 for an echo reply, -1 for an expired time-to-live,
 * and the ICMP code plus one for unreachable. Reports are posted, since the delegate may be
 * touched only on the main thread.
 */
#include "nettools/VNKTraceItem.h"

#include "nettools/ReceivedDatagram.h"
#include "nettools/TraceProbe4.h"
#include "nettools/VNKTraceDelegate.h"
#include "platform/CFormat.h"
#include "platform/SystemInfo.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

constexpr int kReceiveBuffer = 512;
constexpr int kDefaultMaximumHops = 30;
constexpr std::chrono::seconds kProbeTimeout{5};

// Uses the reentrant look-up because runs have threads of their own. An unknown name can also come
// back as success with a null result, so both are tested; 0 means not found, and setUp() treats it
// as a failure.
int protocolNumber(const char* name) {
    protoent entry;
    protoent* found = nullptr;
    char buffer[1024];
    if (getprotobyname_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return 0;
    return found->p_proto;
}

} // namespace

VNKTraceItem::VNKTraceItem() : TraceRun(kProbeTimeout) {}

void VNKTraceItem::work() {
    const QString failure = setUp();
    if (!failure.isEmpty()) {
        failed(failure);
        return;
    }
    writeHeader(cFormat("traceroute to %s (%s) %d hops max, %d byte packets\n", qPrintable(m_name),
                        qPrintable(m_destination.text()), m_maxTtl, TraceProbe4::kPacketLength));
    // Both sockets are closed before the last report is posted. Any end other than Failed is
    // reported as complete, even if the destination did not answer.
    const End end = traceHops(m_maxTtl);
    m_receiveSocket.handle.reset();
    m_sendSocket.reset();
    if (end == End::Failed)
        failed("Unable to connect to host (8)");
    else
        reportComplete();
}

QString VNKTraceItem::setUp() {
    m_protocol = protocolNumber("icmp");
    // The failure is kept, not returned at once: if the host cannot be resolved either, the run
    // reports (0) instead of the socket's error.
    const QString socketFailure = m_protocol ? openSockets(m_protocol) : "Unable to connect to host (2)";
    m_maxTtl = SystemInfo::defaultTimeToLive().value_or(kDefaultMaximumHops);
    if (!resolveHost())
        return "Unable to connect to host (0)";
    // The bound is exclusive, so the value lies in 0 to 65535 and fits the 16-bit identifier
    // field.
    m_ident = quint16(QRandomGenerator::global()->bounded(65536));
    if (!socketFailure.isEmpty())
        return socketFailure;
    const SocketHandle& sender = m_receiveSocket.raw ? m_sendSocket : m_receiveSocket.handle;
    if (!sender.setOption(SOL_SOCKET, SO_SNDBUF, TraceProbe4::kPacketLength))
        return "Unable to connect to host (5)";
    // With IP_HDRINCL the kernel takes the IP header from the packet itself, which is why
    // sendProbe() sets no IP_TTL in raw mode. The type filter matters because a raw ICMP socket is
    // handed the whole host's ICMP traffic.
    if (m_receiveSocket.raw) {
        if (!sender.setOption(IPPROTO_IP, IP_HDRINCL, 1))
            return "Unable to connect to host (6)";
        sockaddr_in wildcard{};
        wildcard.sin_family = AF_INET;
        if (bind(sender.get(), reinterpret_cast<sockaddr*>(&wildcard), sizeof wildcard) != 0)
            return "Unable to connect to host (7)";
        m_receiveSocket.passOnlyTypes({ICMP_ECHOREPLY, ICMP_DEST_UNREACH, ICMP_TIME_EXCEEDED});
    } else {
        // The answers of routers come back on the socket's error queue.
        if (!sender.setOption(IPPROTO_IP, IP_RECVERR, 1) || !sender.setOption(IPPROTO_IP, IP_RECVTTL, 1))
            return "Unable to connect to host (6)";
        // On a datagram ICMP socket the kernel writes the socket's own identifier into each
        // request, so m_ident takes over the value returned here.
        m_ident = m_receiveSocket.useIdentifier(m_ident);
    }
    return {};
}

// The protocol number matters only for the raw sender; in datagram mode m_sendSocket stays closed
// and m_receiveSocket does both jobs.
QString VNKTraceItem::openSockets(int protocol) {
    m_receiveSocket = IcmpSocket::open(AF_INET);
    if (!m_receiveSocket.isValid())
        return "Unable to connect to host (3)";
    if (m_receiveSocket.raw) {
        m_sendSocket.reset(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, protocol));
        if (!m_sendSocket.isValid())
            return "Unable to connect to host (4)";
    }
    return {};
}

bool VNKTraceItem::resolveHost() {
    sockaddr_in numeric{};
    numeric.sin_family = AF_INET;
    const QByteArray host = m_host.toUtf8();
    // Only a full dotted address passes here and skips the resolver. A short form such as "10.1"
    // fails inet_pton() and goes on to getaddrinfo(), which reads it as 10.0.0.1.
    if (inet_pton(AF_INET, host.constData(), &numeric.sin_addr) == 1) {
        m_destination = InetAddress(reinterpret_cast<const sockaddr*>(&numeric), sizeof numeric);
        m_name = m_host;
        return true;
    }
    if (host.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* answers = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &answers) != 0)
        return false;
    // Only the first answer is used; it is also the one that carries the canonical name. Both are
    // taken before the list is freed.
    m_destination = InetAddress(answers->ai_addr, answers->ai_addrlen);
    m_destination.setPort(0);
    m_name = answers->ai_canonname ? QString::fromUtf8(answers->ai_canonname) : m_host;
    freeaddrinfo(answers);
    return m_destination.isValid();
}

void VNKTraceItem::sendProbe(int hop, int sequence) {
    const bool raw = m_receiveSocket.raw;
    const SocketHandle& sender = raw ? m_sendSocket : m_receiveSocket.handle;
    // A raw probe carries the hop in its own IP header, whereas here the kernel writes the header,
    // so the time-to-live must be set before each send.
    if (!raw)
        sender.setOption(IPPROTO_IP, IP_TTL, hop);
    const QByteArray packet =
        raw ? TraceProbe4::ipPacket(m_ident, sequence, hop, m_protocol, destinationAddress())
            : TraceProbe4::icmpMessage(m_ident, sequence);
    sendto(sender.get(), packet.constData(), packet.size(), 0, m_destination.data(), m_destination.size());
}

// In network byte order. Needs a successful resolveHost(), which yields only IPv4 addresses and so
// makes the cast valid.
quint32 VNKTraceItem::destinationAddress() const {
    return reinterpret_cast<const sockaddr_in*>(m_destination.data())->sin_addr.s_addr;
}

std::optional<TraceRun::ProbeResult> VNKTraceItem::readAnswer(int sequence) {
    return m_receiveSocket.raw ? readRawAnswer(sequence) : readDatagramAnswer(sequence);
}

std::optional<TraceRun::ProbeResult> VNKTraceItem::readRawAnswer(int sequence) {
    const std::optional<ReceivedDatagram> datagram =
        ReceivedDatagram::receive(m_receiveSocket.handle.get(), kReceiveBuffer);
    // EAGAIN (nothing to read) and EINTR (a signal came in between) only mean no answer yet; any
    // other error makes the probe fail.
    if (!datagram)
        return errno == EAGAIN || errno == EINTR ? std::nullopt : std::optional(ProbeResult::failed());
    const TraceProbe4::Answer answer =
        TraceProbe4::testAnswer(datagram->data, sequence, m_ident, m_protocol, destinationAddress());
    // Only the destination answers an echo request.
    if (answer.code == 0 || (answer.code == -2 && !datagram->sender.sameHost(m_destination)))
        return std::nullopt;
    return answered(datagram->sender,
                    TraceMarking::forIPv4(answer.code, answer.timeToLive, answer.nextHopMtu));
}

std::optional<TraceRun::ProbeResult> VNKTraceItem::readDatagramAnswer(int sequence) {
    const int descriptor = m_receiveSocket.handle.get();
    // A datagram socket gets only its own echo replies, and the errors about its own requests, which quote
    // the request.
    std::optional<ReceivedDatagram> datagram = ReceivedDatagram::receive(descriptor, kReceiveBuffer, true);
    // The error queue is read first and the ordinary queue only when it gave nothing, so errno
    // below belongs to the second call.
    const bool fromErrorQueue = datagram.has_value();
    if (!datagram)
        datagram = ReceivedDatagram::receive(descriptor, kReceiveBuffer);
    if (!datagram)
        return errno == EAGAIN || errno == EINTR ? std::nullopt : std::optional(ProbeResult::failed());
    const QByteArray& message = datagram->data;
    // An ICMP echo header is 8 bytes long with the sequence number in bytes 6 and 7. Only the low
    // byte of our sequence is expected there: for sequence 258 the field must hold 2.
    if (message.size() < 8 || qFromBigEndian<quint16>(message.data() + 6) != (sequence & 0xFF))
        return std::nullopt;
    // Without the time-to-live, take the answer as one from afar.
    const int timeToLive = datagram->hopLimit.value_or(255);
    if (!fromErrorQueue) {
        if (message[0] != ICMP_ECHOREPLY || !datagram->sender.sameHost(m_destination))
            return std::nullopt;
        return answered(datagram->sender, TraceMarking::forIPv4(-2, timeToLive, 0));
    }
    const std::optional<ReceivedDatagram::Error>& error = datagram->error;
    if (!error || message[0] != ICMP_ECHO)
        return std::nullopt;
    // Code 0 is a time-to-live that ran out on the way; code 1, a reassembly time-out, is no
    // answer. The offender is the router that sent the error, while the datagram's sender is not.
    if (error->type == ICMP_TIME_EXCEEDED && error->code == 0)
        return answered(error->offender, TraceMarking::forIPv4(-1, timeToLive, 0));
    // Adding one keeps code 0, network unreachable, apart from the 0 that stands for no answer.
    // Fragmentation needed, code 4, becomes 5, and info then holds the next hop's MTU.
    if (error->type == ICMP_DEST_UNREACH)
        return answered(error->offender,
                        TraceMarking::forIPv4(error->code + 1, timeToLive, int(error->info)));
    return std::nullopt;
}

void VNKTraceItem::reportHop(const QVariantMap& record) {
    // The record is captured by value, as the caller's reference may be gone when the main thread
    // gets to it.
    post([this, record] {
        if (m_delegate)
            m_delegate->traceGotHopResult(this, record);
    });
}

// Hops count from 1 like the time-to-live, the delegate's sequence from 0, so hop 1 is reported as
// 0.
void VNKTraceItem::hopStarted(int hop) {
    post([this, hop] {
        if (m_delegate)
            m_delegate->traceStartedHop(this, hop - 1);
    });
}

void VNKTraceItem::hopFinished() {
    post([this] {
        if (m_delegate)
            m_delegate->traceFinishedHop(this);
    });
}

QString VNKTraceItem::consoleName(const QString& dns, const QString& address) const {
    return dns.isEmpty() ? address : dns;
}

bool VNKTraceItem::breaksBeforeSender(int probe, bool firstSender) const {
    (void)probe;
    return !firstSender;
}

void VNKTraceItem::failed(const QString& error) {
    post([this, error] {
        if (m_delegate)
            m_delegate->traceFailed(this, error);
    });
}

void VNKTraceItem::reportComplete() {
    post([this] {
        if (m_delegate)
            m_delegate->traceComplete(this);
    });
}
