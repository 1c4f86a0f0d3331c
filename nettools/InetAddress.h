#pragma once

#include <QList>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>

// An IPv4 or IPv6 socket address, as the socket calls take and give it.
class InetAddress {
public:
    InetAddress() = default;
    // The first `length` bytes of a socket address; anything but a whole IPv4 or IPv6 address is invalid.
    InetAddress(const sockaddr* address, socklen_t length);
    // The resolver's answers for a host name or numeric address, in its order, of the family (AF_INET,
    // AF_INET6, or AF_UNSPEC for both); none when it fails. Blocks until the resolver answers.
    static QList<InetAddress> lookUp(const QString& host, int family = AF_UNSPEC);

    bool isValid() const { return family() == AF_INET || family() == AF_INET6; }
    int family() const { return m_storage.ss_family; }
    const sockaddr* data() const { return reinterpret_cast<const sockaddr*>(&m_storage); }
    socklen_t size() const;
    void setPort(quint16 port);
    quint16 port() const;

    // The numeric text of the host ("192.0.2.7", "2001:db8::1"), without a scope; empty when invalid.
    QString text() const;
    // Whether both name the same host, whatever their ports.
    bool sameHost(const InetAddress& other) const;

private:
    sockaddr_storage m_storage{};
};
