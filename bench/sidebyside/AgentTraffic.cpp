/*
 * Finds the process's own sockets by walking /proc/self/fd and adds the kernel's count of
 * acknowledged bytes for each to the first set that holds its local port. An accepted connection
 * has the port of its listener, which is how it is matched to an agent. Only sockets open at the
 * time of the call count.
 */
#include "AgentTraffic.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Answers -1 for a socket that is not IPv4 or IPv6, such as a Unix socket.
int localPort(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

} // namespace

QList<quint64> bytesSentFromPorts(const QList<QSet<quint16>>& portSets) {
    QList<quint64> sent(portSets.size(), 0);
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return sent;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = atoi(entry->d_name);
        struct stat status {};
        if (fd == dirfd(descriptors) || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        const int port = localPort(fd);
        const auto owner = std::find_if(portSets.begin(), portSets.end(), [port](const QSet<quint16>& ports) {
            return ports.contains(quint16(port));
        });
        tcp_info info{};
        socklen_t size = sizeof info;
        // A port of -1 becomes 65535 in the search above and could match a set, so it is ruled out
        // here.
        if (port >= 0 && owner != portSets.end() && getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
            sent[owner - portSets.begin()] += info.tcpi_bytes_acked;
    }
    closedir(descriptors);
    return sent;
}
