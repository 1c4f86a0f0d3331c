/*
 * Puts the process into new user and network namespaces, maps its user and group to root there,
 * and brings up the loopback interface, which starts down in a new network namespace. The steps
 * depend on each other in that order.
 */
#include "PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PrivateNetwork {
namespace {

bool writeFile(const char* path, const QByteArray& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel takes an identifier map in a single write, so a short write counts as failure.
    const bool written = write(fd, text.constData(), size_t(text.size())) == text.size();
    close(fd);
    return written;
}

QString systemError(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString enter() {
    // Read before unshare: afterwards, until the maps are written, these calls answer the overflow
    // identifiers.
    const uid_t user = getuid();
    const gid_t group = getgid();
    // A user namespace of our own lets an ordinary user make the network namespace; inside, we are its root.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return systemError("unshare");
    // Without privileges, setgroups must be denied before the kernel accepts a group map. The map
    // "0 1000 1" makes user 1000 outside appear as 0 inside, for one identifier.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(user) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(group) + " 1"))
        return systemError("mapping the user");
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return systemError("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    // The text is made before close, which could change errno.
    const QString error = up ? QString() : systemError("bringing up the loopback interface");
    close(fd);
    return error;
}

} // namespace PrivateNetwork
