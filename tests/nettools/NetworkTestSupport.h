#pragma once

#include <QString>

#include <memory>

class VNKPingItem;
struct PingRecorder;

namespace NetworkTestSupport {

// Why this process cannot open an ICMP socket of the family; empty when it can.
QString cannotPing(int family);

// Runs a ping of `count` requests, `timeoutMs` apart, to the end; the recorder keeps its reports.
std::shared_ptr<VNKPingItem> runPing(PingRecorder& recorder, const QString& host, int count, int timeoutMs,
                                     quint16 identifier = 0);

// Takes CAP_NET_RAW out of the calling thread's effective rights while it lives (threads started meanwhile
// inherit that).
class WithoutRawSockets {
public:
    WithoutRawSockets();
    ~WithoutRawSockets();
    bool dropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

} // namespace NetworkTestSupport
