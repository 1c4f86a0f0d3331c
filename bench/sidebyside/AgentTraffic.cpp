#include "AgentTraffic.h"

#include <cstdlib>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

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

quint64 bytesSentFromPorts(const QSet<quint16>& ports) {
    quint64 sent = 0;
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = atoi(entry->d_name);
        struct stat status {};
        if (fd == dirfd(descriptors) || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        const int port = localPort(fd);
        if (port < 0 || !ports.contains(quint16(port)))
            continue;
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
            sent += info.tcpi_bytes_acked;
    }
    closedir(descriptors);
    return sent;
}
