/*
 * Moves the calling thread into a new network namespace and runs shell commands there or, through
 * nsenter, in further namespaces kept alive by sleeping child processes. Since a namespace belongs
 * to a thread, the object must be made, used and destroyed on the same one. A failed step leaves
 * its text in m_failure, from which skipReason builds its message.
 */
#include "TestNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// The link's text identifies the namespace, so two processes share one when their texts are equal.
// readlink adds no terminator, hence the explicit length.
QByteArray namespaceOf(const QByteArray& link) {
    char target[128] = {};
    const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

} // namespace

TestNamespace::TestNamespace() {
    if (geteuid() != 0) {
        m_failure = "needs root";
        return;
    }
    // The open descriptor is the way back for the destructor's setns.
    m_previousNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_previousNamespace < 0 || unshare(CLONE_NEWNET) != 0) {
        m_failure = "cannot make a network namespace";
        return;
    }
    run({"ip link set lo up"});
}

TestNamespace::~TestNamespace() {
    for (auto& host : m_hosts) {
        host->kill();
        host->waitForFinished(5000);
    }
    if (m_previousNamespace < 0)
        return;
    setns(m_previousNamespace, CLONE_NEWNET);
    close(m_previousNamespace);
}

QString TestNamespace::skipReason() const {
    if (m_failure.isEmpty())
        return {};
    return "this test needs root and network namespaces of its own (" + m_failure + ")";
}

bool TestNamespace::run(const QStringList& commands) {
    for (const QString& command : commands)
        if (!runShell(command))
            return false;
    return true;
}

int TestNamespace::addHost() {
    auto host = std::make_unique<QProcess>();
    // unshare replaces itself with sleep, so the process id stays the same and killing it releases
    // the namespace.
    host->start("unshare", {"--net", "sleep", "600"});
    if (!host->waitForStarted(5000))
        m_failure = "cannot start a host namespace";
    m_hosts.push_back(std::move(host));
    const int index = int(m_hosts.size()) - 1;
    // unshare makes the namespace before it runs sleep: wait until the two differ.
    for (int tries = 0; tries < 500; ++tries) {
        if (namespaceOf(QString("/proc/%1/ns/net").arg(hostProcess(index)).toLatin1()) !=
            namespaceOf("/proc/thread-self/ns/net"))
            break;
        usleep(2000);
    }
    runOn(index, {"ip link set lo up"});
    return index;
}

bool TestNamespace::runOn(int host, const QStringList& commands) {
    // The command is wrapped in single quotes for the inner shell, so it must contain none itself.
    for (const QString& command : commands)
        if (!runShell(QString("nsenter -t %1 -n sh -c '%2'").arg(hostProcess(host)).arg(command)))
            return false;
    return true;
}

qint64 TestNamespace::hostProcess(int host) const {
    return m_hosts.at(host)->processId();
}

bool TestNamespace::runShell(const QString& command) {
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start("sh", {"-c", command});
    if (shell.waitForFinished(10000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0)
        return true;
    // A later failure does not replace an earlier one.
    if (m_failure.isEmpty())
        m_failure = command + ": " + QString::fromUtf8(shell.readAll());
    return false;
}
