#pragma once

#include "nettools/IcmpSocket.h"
#include "nettools/TraceRun.h"

class VNKTraceDelegate;

// One IPv4 trace run with ICMP echo probes: three probes per hop with a rising time-to-live, each answer
// (time exceeded, unreachable, echo reply) reported as a hop record. Where the system grants datagram ICMP
// sockets the probes go out through one with the time-to-live set per probe and the answers come back on
// its error queue; otherwise a raw socket sends probes behind an IP header of our own and another reads
// every ICMP message. Made for one run on the main thread; the delegate is read only there.
class VNKTraceItem : public TraceRun {
public:
    VNKTraceItem();

    VNKTraceDelegate* delegate() const { return m_delegate; }
    void setDelegate(VNKTraceDelegate* delegate) { m_delegate = delegate; }

private:
    void work() override;
    // Opens and configures the sockets and resolves the host; the failure text, or empty.
    QString setUp();
    QString openSockets(int protocol);
    bool resolveHost();
    void sendProbe(int hop, int sequence) override;
    int answerDescriptor() const override { return m_receiveSocket.handle.get(); }
    std::optional<ProbeResult> readAnswer(int sequence) override;
    std::optional<ProbeResult> readRawAnswer(int sequence);
    std::optional<ProbeResult> readDatagramAnswer(int sequence);
    quint32 destinationAddress() const;

    void reportHop(const QVariantMap& record) override;
    void hopStarted(int hop) override;
    void hopFinished() override;
    QString consoleName(const QString& dns, const QString& address) const override;
    bool breaksBeforeSender(int probe, bool firstSender) const override;
    void failed(const QString& error);
    void reportComplete();

    VNKTraceDelegate* m_delegate = nullptr;

    IcmpSocket m_receiveSocket;
    // The raw socket that sends probes behind our own IP header; a datagram socket sends and receives.
    SocketHandle m_sendSocket;
    int m_protocol = 0;
    int m_maxTtl = 30;
    quint16 m_ident = 0;
    InetAddress m_destination;
    QString m_name;
};
