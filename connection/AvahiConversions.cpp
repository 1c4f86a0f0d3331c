/*
 * Copies what Avahi hands to its callbacks into Qt values that own their data, so the results stay
 * valid after the callback returns.
 */
#include "connection/AvahiConversions.h"

#include <arpa/inet.h>

std::optional<SocketAddress> socketAddressFromAvahi(const AvahiAddress& address, AvahiIfIndex interface,
                                                    quint16 port) {
    // Avahi keeps an IPv4 address in network byte order while QHostAddress takes a host-order
    // number, hence ntohl; the port passes through unchanged.
    if (address.proto == AVAHI_PROTO_INET)
        return SocketAddress{QHostAddress(ntohl(address.data.ipv4.address)), port};
    if (address.proto != AVAHI_PROTO_INET6)
        return std::nullopt;
    QHostAddress host(address.data.ipv6.address);
    // An unspecified interface is negative and gives no scope; interface 3 gives the scope "3".
    if (host.isLinkLocal() && interface > 0)
        host.setScopeId(QString::number(interface));
    return SocketAddress{host, port};
}

QHash<QString, QByteArray> txtRecordFromAvahi(AvahiStringList* record) {
    QHash<QString, QByteArray> dictionary;
    for (AvahiStringList* entry = record; entry; entry = avahi_string_list_get_next(entry)) {
        const QByteArray text(reinterpret_cast<const char*>(avahi_string_list_get_text(entry)),
                              qsizetype(avahi_string_list_get_size(entry)));
        // Only the first equals sign splits the entry: "a=b=c" gives the key "a" and the value
        // "b=c".
        const qsizetype equals = text.indexOf('=');
        const QString key = QString::fromUtf8(equals < 0 ? text : text.left(equals));
        if (key.isEmpty() || dictionary.contains(key))
            continue;
        // An empty value is an empty array, not a null one.
        dictionary.insert(key, equals < 0
                                   ? QByteArray()
                                   : QByteArray(text.constData() + equals + 1, text.size() - equals - 1));
    }
    return dictionary;
}
