#pragma once

#include "nettools/EchoPacket.h"
#include "nettools/IcmpSocket.h"
#include "nettools/InetAddress.h"
#include "nettools/NetworkRun.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class VNKPingDelegate;
struct ReceivedDatagram;

// One ping run: resolves a host, sends echo requests over ICMP or ICMPv6 one per time-out, and reports each
// reply or time-out and at the end the run's statistics to its delegate. Made for one run, on the main
// thread; the settings are made before ping() and the delegate is read only on the main thread.
class VNKPingItem : public NetworkRun {
public:
    // The resolver's answers for a host in one family, or in any (AF_UNSPEC).
    using Resolver = std::function<QList<InetAddress>(const QString& host, int family)>;
    // The address to ping, or the failure to report.
    struct Lookup {
        InetAddress address;
        QString error;
    };

    VNKPingItem();

    // IPv4 whenever the host has an IPv4 address, else IPv6; the address is the first of a second lookup
    // in the chosen family.
    static Lookup lookUpHost(const QString& host, const Resolver& resolve);

    VNKPingDelegate* delegate() const { return m_delegate; }
    void setDelegate(VNKPingDelegate* delegate) { m_delegate = delegate; }
    qint64 packetsTotal() const { return m_packetsTotal; }
    void setPacketsTotal(qint64 total) { m_packetsTotal = total; }
    // How long to wait for each reply, and so the time between two requests.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    bool logToConsole() const { return m_logToConsole; }
    void setLogToConsole(bool log) { m_logToConsole = log; }
    // The echo identifier asked for; drawn at random for each item, so that runs of other copies of the
    // program do not share it.
    quint16 identifier() const { return m_identifier; }
    void setIdentifier(quint16 identifier) { m_identifier = identifier; }
    QString host() const { return m_host; }

    // Where the run looks its host up; the system's resolver unless set.
    void setResolver(Resolver resolver) { m_resolve = std::move(resolver); }

    // Starts the run with the host (a name or a numeric address) on a thread of its own.
    void ping(const QString& host);

private:
    void work() override;
    QString lookupAddress();
    bool createSocket();
    int sendPacket();
    void waitForResponse();
    std::optional<EchoPacket::Reply> validatePingResponsePacket(const ReceivedDatagram& datagram) const;
    void recordTripTime(double seconds);

    void reportResult(const QVariantMap& result);
    void reportTimeout();
    void reportFailure(const QString& error);
    void reportBegan();
    void reportComplete();
    void writeToConsole(const QString& line) const;

    // Main thread.
    VNKPingDelegate* m_delegate = nullptr;
    // Set before the run.
    QString m_host;
    qint64 m_packetsTotal = 4;
    std::chrono::milliseconds m_timeout{1000};
    bool m_logToConsole = false;
    quint16 m_identifier;
    Resolver m_resolve = &InetAddress::lookUp;

    // The run's own state.
    InetAddress m_hostAddress;
    IcmpSocket m_socket;
    quint16 m_socketIdentifier = 0;
    qint64 m_requests = 0;
    qint64 m_packetsSent = 0;
    qint64 m_packetsRecieved = 0;
    quint16 m_packetSequence = 0;
    double m_totalTripTime = 0;
    double m_minimumTripTime = 0;
    double m_maximumTripTime = 0;
};
