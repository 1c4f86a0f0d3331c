// What Avahi reports, turned into the program's addresses and TXT dictionaries.
#include "connection/AvahiConversions.h"

#include <QNetworkInterface>

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

// Builds Avahi's own structures by hand and checks what the conversions make of them, without a
// daemon. This helper turns address text into an AvahiAddress, and the tests pass it on with an
// interface index and a port, or build a TXT list and convert that. Anything that is not IPv4 text
// takes the IPv6 branch, so callers must pass a valid address.
AvahiAddress avahiAddress(const QString& text) {
    AvahiAddress address{};
    const QHostAddress host(text);
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        address.proto = AVAHI_PROTO_INET;
        // toIPv4Address() gives host byte order and Avahi holds network order. The 16 IPv6 bytes
        // below are in network order already and are copied as they are.
        address.data.ipv4.address = htonl(host.toIPv4Address());
    } else {
        address.proto = AVAHI_PROTO_INET6;
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), address.data.ipv6.address);
    }
    return address;
}

TEST(AvahiConversions, AddressesKeepTheInterfaceOnlyWhereTheyNeedIt) {
    const struct {
        const char* address;
        AvahiIfIndex interface;
        const char* host;
        const char* scope;
    } cases[] = {
        {"127.0.0.1", 1, "127.0.0.1", ""},
        {"169.254.7.1", 3, "169.254.7.1", ""},
        {"2001:db8::5", 3, "2001:db8::5", ""},
        {"fe80::1:2", 3, "fe80::1:2", "3"},
        {"fe80::1:2", AVAHI_IF_UNSPEC, "fe80::1:2", ""},
    };
    for (const auto& each : cases) {
        const auto address = socketAddressFromAvahi(avahiAddress(each.address), each.interface, 5109);
        ASSERT_TRUE(address) << each.address;
        EXPECT_EQ(address->numericHost(), each.host);
        EXPECT_EQ(address->host.scopeId(), each.scope) << each.address;
        EXPECT_EQ(address->port, 5109);
    }

    // The scope survives into the socket address that a connection is made to.
    const auto linkLocal = socketAddressFromAvahi(avahiAddress("fe80::9"), 4, 80);
    const auto roundTrip = SocketAddress::fromData(linkLocal->toData());
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(roundTrip->host.scopeId(), "4");

    AvahiAddress unknown{};
    unknown.proto = AVAHI_PROTO_UNSPEC;
    EXPECT_FALSE(socketAddressFromAvahi(unknown, 1, 5109));
}

TEST(AvahiConversions, TxtRecordsBecomeDictionaries) {
    AvahiStringList* record = nullptr;
    // The explicit length of 10 keeps the zero byte inside "bytes=a\0=b", where a plain C string
    // would end.
    for (const QByteArray& entry :
         {QByteArray("name=Studio Mac"), QByteArray("flag"), QByteArray("empty="), QByteArray("=orphan"),
          QByteArray("name=second"), QByteArray("bytes=a\0=b", 10), QByteArray("model=Mac\xc3\xa9")})
        record = avahi_string_list_add_arbitrary(record, reinterpret_cast<const uint8_t*>(entry.constData()),
                                                 size_t(entry.size()));
    // Avahi adds each entry at the front, so the list is turned round to make "name=Studio Mac"
    // come before "name=second".
    record = avahi_string_list_reverse(record);
    const QHash<QString, QByteArray> dictionary = txtRecordFromAvahi(record);
    // The dictionary is read after this, so it must own its bytes and not point into the record.
    avahi_string_list_free(record);

    QStringList keys = dictionary.keys();
    keys.sort();
    // Seven entries leave five keys: "=orphan" has no key, and the second "name" loses to the
    // first.
    EXPECT_EQ(keys, (QStringList{"bytes", "empty", "flag", "model", "name"}));
    EXPECT_EQ(dictionary.value("name"), "Studio Mac");
    // A key without "=" has a null value, while "empty=" has one that is empty but not null.
    EXPECT_TRUE(dictionary.value("flag").isNull());
    EXPECT_FALSE(dictionary.value("empty").isNull());
    EXPECT_TRUE(dictionary.value("empty").isEmpty());
    // The entry is split at its first "=", so the later one stays in the value.
    EXPECT_EQ(dictionary.value("bytes"), QByteArray("a\0=b", 4));
    EXPECT_EQ(QString::fromUtf8(dictionary.value("model")), QString::fromUtf8("Mac\u00e9"));
    EXPECT_TRUE(txtRecordFromAvahi(nullptr).isEmpty());
}

} // namespace
