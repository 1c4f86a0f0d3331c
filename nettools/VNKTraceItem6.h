#pragma once

#include "nettools/SocketHandle.h"
#include "nettools/TraceRun.h"

class VNKTraceDelegate6;

// One IPv6 trace run with UDP probes: datagrams to port 33434 plus the probe sequence, three per hop with a
// rising hop limit. The ICMPv6 answers (time exceeded, unreachable) about them come back on the sending
// socket's error queue, with their hop limit, so no special rights are needed. Made for one run on the main
// thread; the delegate is read only there.
class VNKTraceItem6 : public TraceRun {
public:
    VNKTraceItem6();

    VNKTraceDelegate6* delegate() const { return m_delegate; }
    void setDelegate(VNKTraceDelegate6* delegate) { m_delegate = delegate; }

private:
    void work() override;
    QString setUp();
    QString resolveHost();
    QString bindToSource();
    void sendProbe(int hop, int sequence) override;
    int answerDescriptor() const override { return m_socket.get(); }
    std::optional<ProbeResult> readAnswer(int sequence) override;

    void reportHop(const QVariantMap& record) override;
    QString consoleName(const QString& dns, const QString& address) const override;
    bool breaksBeforeSender(int probe, bool firstSender) const override;
    void failed(const QString& error);

    VNKTraceDelegate6* m_delegate = nullptr;

    SocketHandle m_socket;
    int m_maximumHops = 30;
    InetAddress m_destination;
    InetAddress m_source;
    QString m_name;
};
