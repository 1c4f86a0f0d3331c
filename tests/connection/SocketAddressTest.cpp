// Socket addresses as the resolver hands them out, to and from host and port.
#include "connection/SocketAddress.h"

#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

TEST(SocketAddress, RoundTripsIPv4AndIPv6WithScope) {
    // A link-local address is ambiguous without its interface, so this case carries a scope that
    // has to survive the trip through the raw bytes.
    QHostAddress linkLocal("fe80::1");
    linkLocal.setScopeId("3");
    const SocketAddress cases[] = {
        {QHostAddress("127.0.0.1"), 5109},
        {QHostAddress("::1"), 443},
        {linkLocal, 5109},
    };
    for (const SocketAddress& address : cases) {
        SCOPED_TRACE(address.host.toString().toStdString());
        const QByteArray data = address.toData();
        // The family alone fixes the length: the IPv4 case must fill a sockaddr_in exactly, the
        // two IPv6 cases a sockaddr_in6.
        EXPECT_EQ(data.size(), address.host.protocol() == QAbstractSocket::IPv4Protocol
                                   ? qsizetype(sizeof(sockaddr_in))
                                   : qsizetype(sizeof(sockaddr_in6)));
        const std::optional<SocketAddress> back = SocketAddress::fromData(data);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->host, address.host);
        EXPECT_EQ(back->host.scopeId(), address.host.scopeId());
        EXPECT_EQ(back->port, address.port);
    }
    // Reading the bytes as a system structure catches a mistake that toData() and fromData() might
    // share, which the round trip above would hide. The scope text "3" must arrive as the number
    // 3.
    const QByteArray linkLocalData = SocketAddress{linkLocal, 1}.toData();
    sockaddr_in6 raw{};
    std::memcpy(&raw, linkLocalData.constData(), sizeof raw);
    EXPECT_EQ(raw.sin6_family, AF_INET6);
    EXPECT_EQ(raw.sin6_scope_id, 3u);
    // The numeric host leaves the scope out: "fe80::1", not "fe80::1%3".
    EXPECT_EQ((SocketAddress{linkLocal, 1}.numericHost()), "fe80::1");
}

TEST(SocketAddress, RefusesShortDataAndOtherFamilies) {
    const QByteArray ipv4 = SocketAddress{QHostAddress("10.0.0.1"), 80}.toData();
    const QByteArray ipv6 = SocketAddress{QHostAddress("::1"), 80}.toData();
    // As long as a real IPv6 address, so that its family is the reason for refusal and not its
    // length.
    QByteArray unix(ipv6.size(), '\0');
    unix[0] = char(AF_UNIX);
    // The IPv6 data cut to the IPv4 length is long enough for a sockaddr_in, so the length must be
    // checked against the family that the data names.
    for (const QByteArray& data :
         {QByteArray(), ipv4.left(1), ipv4.left(ipv4.size() - 1), ipv6.left(ipv4.size()), unix})
        EXPECT_FALSE(SocketAddress::fromData(data).has_value());
}

} // namespace
