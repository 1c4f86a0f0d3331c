/*
 * Moves the calling thread into a new network namespace, fills it by running shell commands, and
 * takes the thread back on destruction. The constructor stops at the first step that fails and
 * leaves the reason in m_failure, so a test has to look at failure() before it relies on the
 * interfaces.
 */
#include "PrivateNetwork.h"

#include <QProcess>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

PrivateNetwork::PrivateNetwork() {
    // A namespace belongs to a thread, hence thread-self; the open descriptor is what setns()
    // needs for the way back.
    m_previousNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_previousNamespace < 0 || unshare(CLONE_NEWNET) != 0) {
        m_failure = "cannot make a network namespace";
        return;
    }
    // Without duplicate address detection the link-local addresses are usable at once.
    const QString first = firstInterface;
    const QString second = secondInterface;
    // The order matters: an interface copies the accept_dad default when it is created, so the
    // default is set before the veth pair exists.
    for (const QString& command :
         {QString("echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad"), QString("ip link set lo up"),
          QString("ip link add %1 type veth peer name %2").arg(first, second),
          QString("ip addr add 10.231.0.1/24 dev %1").arg(first),
          QString("ip addr add 10.231.1.1/24 dev %1").arg(second), QString("ip link set %1 up").arg(first),
          QString("ip link set %1 up").arg(second)})
        if (!run(command))
            return;
}

PrivateNetwork::~PrivateNetwork() {
    if (m_previousNamespace < 0)
        return;
    setns(m_previousNamespace, CLONE_NEWNET);
    close(m_previousNamespace);
}

bool PrivateNetwork::run(const QString& command) {
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start("sh", {"-c", command});
    if (shell.waitForFinished(10000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0)
        return true;
    m_failure = command + ": " + QString::fromUtf8(shell.readAll());
    return false;
}
