#include "nettools/ReverseLookup.h"

#include "nettools/DnsReply.h"

#include <algorithm>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstdlib>
#include <netinet/in.h>
#include <resolv.h>

namespace {

constexpr int kAnswerSize = 1500;

// Points the resolver state at the given server alone.
void useOnlyServer(struct __res_state& state, const NameServer& server) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port);
    address.sin_addr.s_addr = htonl(server.address.toIPv4Address());
    state.nsaddr_list[0] = address;
    state.nscount = 1;
    // IPv6 entries of the configuration would win over the IPv4 one; the resolver makes its own copies.
    for (sockaddr_in6*& entry : state._u._ext.nsaddrs) {
        free(entry);
        entry = nullptr;
    }
    state.retrans = 1;
    state.retry = 1;
}

} // namespace

QString reverseLookupDomainForIPv4(const QString& address) {
    QString domain;
    for (const QString& piece : address.split(u'.', Qt::SkipEmptyParts))
        domain.prepend(piece + u'.');
    return domain + "in-addr.arpa";
}

QString reverseLookupDomainForIPv6(const QString& address) {
    in6_addr host;
    if (inet_pton(AF_INET6, address.toLatin1().constData(), &host) != 1)
        return {};
    QString domain;
    for (int i = 15; i >= 0; --i)
        domain += QString::asprintf("%x.%x.", host.s6_addr[i] & 0x0F, host.s6_addr[i] >> 4);
    return domain + "ip6.arpa";
}

std::optional<QString> reverseLookupHostName(const QByteArray& domain,
                                             const std::optional<NameServer>& server) {
    struct __res_state state {};
    if (res_ninit(&state) != 0)
        return std::nullopt;
    if (server)
        useOnlyServer(state, *server);
    std::optional<QString> name;
    unsigned char answer[kAnswerSize];
    const int length = res_nsearch(&state, domain.constData(), ns_c_in, ns_t_ptr, answer, sizeof answer);
    // The resolver gives the whole length of a reply too long for the buffer: read only what it holds.
    if (length > 0)
        name = DnsReply::firstPointerName(QByteArrayView(answer, std::min(length, kAnswerSize)));
    res_nclose(&state);
    return name;
}

std::optional<QString> reverseDNSNameForAddress(const QString& address,
                                                const std::optional<NameServer>& server) {
    const QString ipv6 = reverseLookupDomainForIPv6(address);
    return reverseLookupHostName((ipv6.isEmpty() ? reverseLookupDomainForIPv4(address) : ipv6).toLatin1(),
                                 server);
}
