/*
 * Receives one datagram or one queued error without blocking and turns its control messages into
 * fields. receive gives recvmsg buffers for the data, the sender and the control messages, then
 * passes each of the latter to readControlMessage, which fills in the hop limit, the packet
 * information mark or the ICMP error.
 */
#include "nettools/ReceivedDatagram.h"

#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

void readControlMessage(const cmsghdr& message, ReceivedDatagram& datagram) {
    const bool ipv4 = message.cmsg_level == IPPROTO_IP;
    const bool ipv6 = message.cmsg_level == IPPROTO_IPV6;
    // cmsg_len includes the header, so this is the length of the payload alone.
    const std::size_t length = message.cmsg_len - CMSG_LEN(0);
    if (((ipv4 && message.cmsg_type == IP_TTL) || (ipv6 && message.cmsg_type == IPV6_HOPLIMIT)) &&
        length >= sizeof(int)) {
        int value = 0;
        std::memcpy(&value, CMSG_DATA(&message), sizeof value);
        datagram.hopLimit = value;
    } else if (ipv6 && message.cmsg_type == IPV6_PKTINFO && length >= sizeof(in6_pktinfo)) {
        datagram.hasPacketInfo = true;
    } else if (((ipv4 && message.cmsg_type == IP_RECVERR) || (ipv6 && message.cmsg_type == IPV6_RECVERR)) &&
               length >= sizeof(sock_extended_err)) {
        sock_extended_err error;
        std::memcpy(&error, CMSG_DATA(&message), sizeof error);
        // Errors of another origin, such as those raised by the local system, leave the error
        // field unset.
        if (error.ee_origin != SO_EE_ORIGIN_ICMP && error.ee_origin != SO_EE_ORIGIN_ICMP6)
            return;
        // The sender of the error follows the error record.
        const auto* offender = reinterpret_cast<const sockaddr*>(CMSG_DATA(&message) + sizeof error);
        // The length left after the record bounds the address: one cut short becomes an invalid
        // InetAddress.
        datagram.error = ReceivedDatagram::Error{error.ee_type, error.ee_code, error.ee_info,
                                                 InetAddress(offender, socklen_t(length - sizeof error))};
    }
}

} // namespace

std::optional<ReceivedDatagram> ReceivedDatagram::receive(int descriptor, int maximum, bool fromErrorQueue) {
    ReceivedDatagram datagram;
    datagram.data.resize(maximum);
    sockaddr_storage sender{};
    // The buffer is read through cmsghdr pointers and so needs their alignment.
    alignas(cmsghdr) char control[512];
    iovec vector{datagram.data.data(), std::size_t(maximum)};
    msghdr header{};
    header.msg_name = &sender;
    header.msg_namelen = sizeof sender;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t received = recvmsg(descriptor, &header, MSG_DONTWAIT | (fromErrorQueue ? MSG_ERRQUEUE : 0));
    if (received < 0)
        return std::nullopt;
    // The buffer was sized for the maximum; a longer datagram arrives cut to that size.
    datagram.data.truncate(received);
    // recvmsg has replaced msg_namelen with the length it filled in; with no sender that is 0,
    // which gives an invalid address.
    datagram.sender = InetAddress(reinterpret_cast<const sockaddr*>(&sender), header.msg_namelen);
    for (cmsghdr* message = CMSG_FIRSTHDR(&header); message; message = CMSG_NXTHDR(&header, message))
        readControlMessage(*message, datagram);
    return datagram;
}
