/*
 * Helpers for the ping tests: one tells whether ICMP sockets can be opened at all, one drives a
 * ping to its end, and a scope object takes the right to raw sockets away and gives it back.
 */
#include "NetworkTestSupport.h"

#include "PingRecorder.h"
#include "TestSupport.h"
#include "nettools/IcmpSocket.h"
#include "nettools/VNKPingItem.h"

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace NetworkTestSupport {
namespace {

// Reads the thread's capability sets, changes one bit of the effective set and writes everything
// back. The permitted set is left as it was, which is what allows the bit to be raised again
// later.
bool setRawSocketRight(bool allowed) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_NET_RAW % 32);
    if (allowed)
        data[CAP_NET_RAW / 32].effective |= bit;
    else
        data[CAP_NET_RAW / 32].effective &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

QString cannotPing(int family) {
    const IcmpSocket socket = IcmpSocket::open(family);
    if (socket.isValid())
        return {};
    return QString("this test needs ICMP sockets (root, or net.ipv4.ping_group_range granting them): %1")
        .arg(QString::fromLocal8Bit(strerror(socket.error)));
}

std::shared_ptr<VNKPingItem> runPing(PingRecorder& recorder, const QString& host, int count, int timeoutMs,
                                     quint16 identifier) {
    auto item = std::make_shared<VNKPingItem>();
    item->setDelegate(&recorder);
    item->setPacketsTotal(count);
    item->setTimeout(std::chrono::milliseconds(timeoutMs));
    if (identifier)
        item->setIdentifier(identifier);
    item->ping(host);
    // The limit is the nominal length of the run plus ten seconds, 10900 ms for 3 requests at 300
    // ms. Running out of time is not reported here; it shows in the recorder.
    TestSupport::waitUntil([&] { return recorder.finished(); }, count * timeoutMs + 10000);
    return item;
}

WithoutRawSockets::WithoutRawSockets() : m_dropped(setRawSocketRight(false)) {}

WithoutRawSockets::~WithoutRawSockets() {
    if (m_dropped)
        setRawSocketRight(true);
}

} // namespace NetworkTestSupport
