/*
 * Runs a dbus-daemon as a child process and takes the address it prints as the one that
 * connections are made with. The constructor returns once that line can be read or the daemon has
 * ended, so a caller can connect right after it.
 */
#include "PrivateBus.h"

#include "TestSupport.h"

#include <QFile>

#include <csignal>
#include <sys/prctl.h>

namespace {

const char* const configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_type="method_call"/>
    <allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus(const QString& name) {
    const QString folder = TestSupport::freshFolder(name);
    TestSupport::writeFiles(folder, {{"bus.conf", QString(configuration).arg(folder).toUtf8()}});
    // Set before start(), since it runs in the child ahead of the daemon's own program. A test
    // process that dies without reaching the destructor still takes the daemon with it.
    m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_daemon.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + folder + "/bus.conf"});
    // The daemon prints its address once it listens.
    TestSupport::waitUntil(
        [&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; });
    // A daemon that ended without printing leaves nothing to read, and the address stays empty.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    // Returns at once if the daemon has already ended; after a kill it collects the process.
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& connectionName) const {
    return QDBusConnection::connectToBus(m_address, connectionName);
}
