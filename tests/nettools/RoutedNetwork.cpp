/*
 * Builds a chain of network namespaces joined by veth pairs, with the test's thread at one end and
 * a destination two routers away. The constructor works outwards from the test: each step creates
 * the link to the next host and puts its far end there, so that host's own step finds the device
 * ready to configure. Routes lead both ways along the chain, as replies need a way back. Setup
 * problems are left in failure() of the base class.
 */
#include "RoutedNetwork.h"

namespace {

QString ipv4(int subnet, int host) {
    return QString("10.232.%1.%2").arg(subnet).arg(host);
}

QString ipv6(int subnet, int host) {
    return QString("fd00:%1::%2").arg(subnet).arg(host);
}

QString addresses(const QString& device, int subnet, int host) {
    return QString("ip addr add %1/24 dev %3 && ip -6 addr add %2/64 dev %3 nodad && ip link set %3 up")
        .arg(ipv4(subnet, host), ipv6(subnet, host), device);
}

// A zero rate limit turns limiting off; otherwise the kernel would hold back some of the ICMP
// errors that a trace waits for.
const QStringList kRouterSettings = {
    "sysctl -qw net.ipv4.ip_forward=1", "sysctl -qw net.ipv6.conf.all.forwarding=1",
    "sysctl -qw net.ipv4.icmp_ratelimit=0", "sysctl -qw net.ipv6.icmp.ratelimit=0"};

} // namespace

RoutedNetwork::RoutedNetwork() {
    if (!failure().isEmpty())
        return;
    // Without duplicate address detection, addresses (link-local ones too) are usable at once.
    const QStringList noDetection = {"sysctl -qw net.ipv6.conf.all.accept_dad=0",
                                     "sysctl -qw net.ipv6.conf.default.accept_dad=0"};
    // This has to come before the links are made, because new interfaces take their settings from
    // "default".
    run(noDetection);
    // The hosts are added in the order of the Host enumeration, whose values serve as their
    // indexes below.
    for (int i = 0; i < 3; ++i)
        runOn(addHost(), noDetection);
    // The wide routes send everything but the first subnet to router 1, including subnets 8 and 9,
    // which it drops or refuses.
    run({QString("ip link add h0 type veth peer name r1a netns %1").arg(hostProcess(Router1)),
         addresses("h0", 1, 1), "ip route add 10.232.0.0/16 via 10.232.1.2",
         "ip -6 route add fd00::/16 via fd00:1::2"});
    runOn(Router1, kRouterSettings);
    runOn(Router1, {addresses("r1a", 1, 2),
                    QString("ip link add r1b type veth peer name r2a netns %1").arg(hostProcess(Router2)),
                    addresses("r1b", 2, 1), "ip route add 10.232.3.0/24 via 10.232.2.2",
                    "ip -6 route add fd00:3::/64 via fd00:2::2", "ip route add blackhole 10.232.8.0/24",
                    "ip -6 route add blackhole fd00:8::/64", "ip route add unreachable 10.232.9.0/24",
                    "ip -6 route add unreachable fd00:9::/64"});
    runOn(Router2, kRouterSettings);
    // Subnets 2 and 3 are directly attached here, so only the way back to the test's subnet needs
    // a route.
    runOn(Router2, {addresses("r2a", 2, 2),
                    QString("ip link add r2b type veth peer name d0 netns %1").arg(hostProcess(Destination)),
                    addresses("r2b", 3, 1), "ip route add 10.232.1.0/24 via 10.232.2.1",
                    "ip -6 route add fd00:1::/64 via fd00:2::1"});
    runOn(Destination, {addresses("d0", 3, 2), "ip route add default via 10.232.3.1",
                        "ip -6 route add default via fd00:3::1"});
}
