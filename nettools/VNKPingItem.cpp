/*
 * Carries out one ping run on its own thread: work() resolves the host, opens the socket, then
 * alternates sendPacket() and waitForResponse() until the requests are used up or the run is
 * cancelled. Every path through work() ends in one last report, either a failure or the
 * statistics. m_packetSequence ties the steps together, since it numbers the request, selects the
 * matching reply and labels the report. Reports are posted as copies, and the delegate is looked
 * at only when the posted function runs.
 */
#include "nettools/VNKPingItem.h"

#include "nettools/ReceivedDatagram.h"
#include "nettools/VNKPingDelegate.h"
#include "platform/CFormat.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>

namespace {

// The largest length an IPv4 header can state, so a reply is not cut short.
constexpr int kLargestDatagram = 65535;

double secondsSince(NetworkRun::Clock::time_point start) {
    return std::chrono::duration<double>(NetworkRun::Clock::now() - start).count();
}

} // namespace

// The upper bound is exclusive, so the identifier covers the whole 16-bit range from 0 to 65535.
VNKPingItem::VNKPingItem() : m_identifier(quint16(QRandomGenerator::global()->bounded(65536))) {}

void VNKPingItem::ping(const QString& host) {
    m_host = host;
    start();
}

void VNKPingItem::work() {
    if (const QString error = lookupAddress(); !error.isEmpty()) {
        reportFailure(error);
        return;
    }
    if (!createSocket()) {
        reportFailure("Unable to create socket");
        return;
    }
    reportBegan();
    // m_requests counts attempts and m_packetsSent successes. The loop is bounded by attempts, so
    // sends that keep failing still come to an end: with 4 requests of which the third fails, 3
    // count as sent.
    while (m_requests < m_packetsTotal && !isCancelled()) {
        ++m_requests;
        const int error = sendPacket();
        if (error == 0) {
            ++m_packetsSent;
            if (isCancelled())
                break;
            waitForResponse();
        } else if (m_packetsSent > 0) {
            // Once a request has left, a failed send is treated as a lost one: it takes a full
            // time-out, which keeps the pace, and is then reported like a missing reply.
            if (!sleepUntil(Clock::now() + m_timeout))
                break;
            reportTimeout();
        } else {
            // Nothing has ever left, so the run gives up at once instead of repeating the error
            // for each request.
            m_socket.handle.reset();
            reportFailure("Unable to ping host");
            return;
        }
        ++m_packetSequence; // wraps at 65536 as the header field does
    }
    m_socket.handle.reset();
    // Reached with nothing sent when the run was cancelled before its first request or was asked
    // for none.
    if (m_packetsSent == 0)
        reportFailure("Unable to connect to host");
    else
        reportComplete();
}

// Asks twice: the first answers, of either family, decide which to use, and the second query
// supplies the address. One IPv4 answer is enough to choose IPv4, so a host with two IPv6
// addresses and one IPv4 address is pinged over IPv4. The resolver is a parameter, and its answers
// are checked for the family asked for.
VNKPingItem::Lookup VNKPingItem::lookUpHost(const QString& host, const Resolver& resolve) {
    const QString unresolved = QStringLiteral("Unable to look up address");
    const QList<InetAddress> answers = resolve(host, AF_UNSPEC);
    if (answers.isEmpty())
        return {{}, unresolved};
    const bool ipv4 = std::any_of(answers.begin(), answers.end(),
                                  [](const InetAddress& address) { return address.family() == AF_INET; });
    const QList<InetAddress> addresses = resolve(host, ipv4 ? AF_INET : AF_INET6);
    if (ipv4)
        return addresses.isEmpty() || addresses.first().family() != AF_INET ? Lookup{{}, unresolved}
                                                                            : Lookup{addresses.first(), {}};
    if (addresses.isEmpty())
        return {{}, QStringLiteral("Invalid address")};
    if (addresses.first().family() != AF_INET6)
        return {{}, QStringLiteral("Invalid address (2)")};
    return {addresses.first(), {}};
}

QString VNKPingItem::lookupAddress() {
    const Lookup lookup = lookUpHost(m_host, m_resolve);
    m_hostAddress = lookup.address;
    // ICMP has no ports, and this address is handed to sendto() as it stands.
    m_hostAddress.setPort(0);
    return lookup.error;
}

bool VNKPingItem::createSocket() {
    m_socket = IcmpSocket::open(m_hostAddress.family());
    if (!m_socket.isValid())
        return false;
    // The identifier the socket hands back, not necessarily the one wished for, goes into the
    // requests and is looked for in the replies.
    m_socketIdentifier = m_socket.useIdentifier(m_identifier);
    if (m_hostAddress.family() == AF_INET6) {
        m_socket.passOnlyTypes({EchoPacket::kEcho6Reply});
    } else {
        m_socket.passOnlyTypes({EchoPacket::kEchoReply});
        // Has the time-to-live delivered as a control message, for sockets whose data lacks the IP
        // header. If the system refuses, results merely lack "ttl".
        m_socket.handle.setOption(IPPROTO_IP, IP_RECVTTL, 1);
        m_socket.handle.setOption(SOL_SOCKET, SO_RCVBUF, 51200);
    }
    return true;
}

int VNKPingItem::sendPacket() {
    const bool ipv6 = m_hostAddress.family() == AF_INET6;
    // The system fills in the ICMPv6 checksum.
    const QByteArray packet =
        EchoPacket::request(ipv6 ? EchoPacket::kEcho6Request : EchoPacket::kEchoRequest, m_socketIdentifier,
                            m_packetSequence, EchoPacket::payload(m_packetSequence), !ipv6);
    const ssize_t sent = sendto(m_socket.handle.get(), packet.constData(), packet.size(), 0,
                                m_hostAddress.data(), m_hostAddress.size());
    if (sent == packet.size())
        return 0;
    // A partial send sets no errno, so EIO stands in. Zero must not be returned here, as work()
    // takes it for success.
    return sent < 0 && errno != 0 ? errno : EIO;
}

void VNKPingItem::waitForResponse() {
    // Both the trip time and the deadline count from this moment, right after the send.
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + m_timeout;
    for (;;) {
        const Wait wait = waitForReading(m_socket.handle.get(), deadline);
        // A cancelled wait reports neither a result nor a time-out; work() then leaves its loop.
        if (wait == Wait::Cancelled)
            return;
        if (wait != Wait::Ready)
            break;
        const std::optional<ReceivedDatagram> datagram =
            ReceivedDatagram::receive(m_socket.handle.get(), kLargestDatagram);
        if (!datagram) {
            // The socket had nothing after all, or a signal interrupted the call: wait again until
            // the same deadline. Other errors end the wait and are reported as a time-out.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            break;
        }
        const std::optional<EchoPacket::Reply> reply = validatePingResponsePacket(*datagram);
        // Somebody else's reply, or a late one, is skipped without moving the deadline.
        if (!reply)
            continue;
        const double elapsed = secondsSince(start);
        recordTripTime(elapsed);
        // The header counts from 0 and reports from 1, so the first reply is shown as sequence 1.
        QVariantMap result{
            {"bytes", reply->bytes}, {"time", elapsed}, {"sequence", int(reply->sequence) + 1}};
        if (reply->ttl)
            result.insert("ttl", *reply->ttl);
        const QString address = datagram->sender.text();
        if (!address.isEmpty())
            result.insert("address", address);
        reportResult(result);
        ++m_packetsRecieved;
        // Requests leave once per time-out, however quick the reply.
        if (m_requests < m_packetsTotal)
            sleepUntil(deadline);
        return;
    }
    if (!isCancelled())
        reportTimeout();
}

std::optional<EchoPacket::Reply>
VNKPingItem::validatePingResponsePacket(const ReceivedDatagram& datagram) const {
    // Only the pinged host answers a ping; a raw socket sees the replies to everybody's.
    if (!datagram.sender.sameHost(m_hostAddress))
        return std::nullopt;
    std::optional<EchoPacket::Reply> reply;
    if (m_hostAddress.family() == AF_INET6) {
        reply = EchoPacket::echoReply6(datagram.data, m_socketIdentifier);
    } else {
        reply = EchoPacket::echoReply4(datagram.data, m_socket.raw, m_socketIdentifier);
        // A socket that is not raw gets no IP header to read this from, so the control message
        // supplies it.
        if (reply && !m_socket.raw)
            reply->ttl = datagram.hopLimit;
    }
    // A late reply to an earlier request is dropped, as that request has already been reported as
    // timed out. If 5 is awaited, a reply with 4 does not count.
    if (!reply || reply->sequence != m_packetSequence)
        return std::nullopt;
    return reply;
}

void VNKPingItem::recordTripTime(double seconds) {
    // A minimum of 0 means that no time has been recorded yet. Times of 0.020, 0.015 and 0.030
    // leave a minimum of 0.015, a maximum of 0.030 and a total of 0.065.
    if (m_minimumTripTime == 0 || seconds < m_minimumTripTime)
        m_minimumTripTime = seconds;
    if (seconds > m_maximumTripTime)
        m_maximumTripTime = seconds;
    m_totalTripTime += seconds;
}

void VNKPingItem::reportResult(const QVariantMap& result) {
    const QString ttl = result.contains("ttl") ? cFormat(" ttl=%d", result["ttl"].toInt()) : QString();
    // The record holds seconds and the console shows milliseconds: 0.0123 is printed as 12.300 ms.
    writeToConsole(cFormat("%d bytes from %s: icmp_seq=%d%s time=%.3f ms", result["bytes"].toInt(),
                           qPrintable(result["address"].toString()), result["sequence"].toInt(),
                           qPrintable(ttl), result["time"].toDouble() * 1000));
    post([this, result] {
        if (m_delegate)
            m_delegate->pingGotResult(this, result);
    });
}

void VNKPingItem::reportTimeout() {
    // Uses the current sequence, so it must run before work() advances it. Sequence 65535 is
    // reported as 65536, and the next one as 1 again.
    const QVariantMap result{{"timeout", true}, {"sequence", int(m_packetSequence) + 1}};
    writeToConsole(cFormat("Request timeout for icmp_seq %d", int(m_packetSequence) + 1));
    post([this, result] {
        if (m_delegate)
            m_delegate->pingGotResult(this, result);
    });
}

void VNKPingItem::reportFailure(const QString& error) {
    writeToConsole(error);
    post([this, error] {
        if (m_delegate)
            m_delegate->pingFailed(this, error);
    });
}

void VNKPingItem::reportBegan() {
    // A run cancelled while it looked the host up has begun nothing.
    if (isCancelled())
        return;
    writeToConsole(cFormat("PING %s (%s)", qPrintable(m_host), qPrintable(m_hostAddress.text())));
    post([this] {
        if (m_delegate)
            m_delegate->pingBegan(this);
    });
}

void VNKPingItem::reportComplete() {
    // Holds the total and the number of replies rather than a mean: 0.060 over 3 replies makes
    // 0.020. A reader must expect "received" to be 0.
    const QVariantMap results{{"minimumTime", m_minimumTripTime},
                              {"maximumTime", m_maximumTripTime},
                              {"totalTime", m_totalTripTime},
                              {"sent", m_packetsSent},
                              {"received", m_packetsRecieved}};
    writeToConsole(cFormat("%lld packets sent, %lld packets received", m_packetsSent, m_packetsRecieved));
    post([this, results] {
        if (m_delegate)
            m_delegate->pingComplete(this, results);
    });
}

void VNKPingItem::writeToConsole(const QString& line) const {
    if (!m_logToConsole)
        return;
    std::fprintf(stdout, "%s\n", qPrintable(line));
    // Flushed line by line, so that output sent to a pipe or file appears as the run proceeds.
    std::fflush(stdout);
}
