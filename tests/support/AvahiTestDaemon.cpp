/*
 * Runs a private D-Bus system bus and an avahi-daemon as child processes, and the publishers and
 * simulators that announce through them. The constructor takes the machine-wide lock, points the
 * environment at the private bus socket, then starts the bus and after it the daemon, which needs
 * the bus to serve its clients. Readiness is found by polling, either a connection to the bus
 * socket or a line in a child's output. A failed start leaves its reason in `m_failure` instead of
 * throwing.
 */
#include "AvahiTestDaemon.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char* const busAddressVariable = "DBUS_SYSTEM_BUS_ADDRESS";

// %1 takes the socket path. The open policy lets the daemon claim its bus name without a policy
// file installed for it.
const char* const busConfiguration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_type="method_call"/>
    <allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
)";

// Addresses must be published: resolving a service needs its host's address record.
const char* const daemonConfiguration = R"([server]
use-ipv4=yes
use-ipv6=yes
allow-interfaces=%1
[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
publish-domain=no
)";

// Sizes are compared in UTF-8 bytes, not characters, so a text with umlauts counts correctly.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The process id keeps test processes running side by side apart, while all fixtures of one
// process share the path.
QString busSocketPath() {
    return QDir::tempPath() + QString("/orvix-avahi-bus-%1.sock").arg(QCoreApplication::applicationPid());
}

// A child that dies with the test process, even when that is killed.
RunningProcess childProcess() {
    RunningProcess process(new QProcess);
    // The ready lines are looked for in readAll(), which this way holds standard error too.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, and the setting survives the exec. The kernel ties
    // it to the thread that started the child: the child is killed when that thread ends, even if
    // the process lives on.
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

} // namespace

// Blocks for up to five seconds after each signal. For a process that has already ended,
// waitForFinished() returns false at once, and the kill and second wait then do nothing.
void StopProcess::operator()(QProcess* process) const {
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    delete process;
}

bool AvahiTestDaemon::canRun() {
    return geteuid() == 0 && !QStandardPaths::findExecutable("avahi-daemon").isEmpty() &&
           !QStandardPaths::findExecutable("dbus-daemon").isEmpty();
}

AvahiTestDaemon::AvahiTestDaemon(Start start, const QStringList& interfaces) : m_interfaces(interfaces) {
    // The lock belongs to the open file description, so a child that inherited the descriptor
    // would keep the lock after this process closed it. Hence O_CLOEXEC.
    m_lock = open("/tmp/orvix-avahi.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Waits without a limit. A second fixture made while one lives in the same process would wait
    // for itself, as it opens the file anew.
    if (m_lock < 0 || flock(m_lock, LOCK_EX) != 0) {
        m_failure = "cannot take /tmp/orvix-avahi.lock";
        return;
    }
    // Set before any child starts, as the children inherit it and find the private bus by it. It
    // is set for Start::Nothing too, where no bus is started behind the address.
    qputenv(busAddressVariable, "unix:path=" + busSocketPath().toUtf8());
    if (start != Start::Nothing && startBus() && start == Start::BusAndDaemon)
        startDaemon();
}

AvahiTestDaemon::~AvahiTestDaemon() {
    // Reset by hand, daemon before bus: left to the member destructors, both would still run when
    // the lock is closed below, and another test could start its daemon too early.
    m_daemon.reset();
    m_bus.reset();
    QFile::remove(busSocketPath());
    if (m_lock >= 0)
        close(m_lock);
}

bool AvahiTestDaemon::startBus() {
    const QString socketPath = busSocketPath();
    QFile::remove(socketPath);
    const QString configPath = m_folder.filePath("bus.conf");
    if (!m_folder.isValid() || !writeFile(configPath, QString(busConfiguration).arg(socketPath))) {
        m_failure = "cannot write the bus configuration";
        return false;
    }
    m_bus = childProcess();
    m_bus->start("dbus-daemon", {"--nofork", "--config-file=" + configPath});
    // A started process need not listen yet, so only a connection counts. Each try uses a fresh
    // socket and waits at most 100 ms.
    const bool listening = TestSupport::waitUntil([&] {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        return probe.waitForConnected(100);
    });
    if (!listening) {
        m_failure = "dbus-daemon did not start: " + QString::fromUtf8(m_bus->readAll());
        return false;
    }
    return true;
}

bool AvahiTestDaemon::startDaemon() {
    const QString configPath = m_folder.filePath("avahi.conf");
    // The interfaces {"lo", "eth0"} become "allow-interfaces=lo,eth0".
    if (!writeFile(configPath, QString(daemonConfiguration).arg(m_interfaces.join(',')))) {
        m_failure = "cannot write the daemon configuration";
        return false;
    }
    // The startup line of an earlier daemon would otherwise end the wait below at once.
    m_daemonLog.clear();
    // The assignment stops a daemon that is still running, before the new one is started.
    m_daemon = childProcess();
    m_daemon->start("avahi-daemon",
                    {"--file=" + configPath, "--no-drop-root", "--no-chroot", "--no-proc-title"});
    const bool started = TestSupport::waitUntil([&] {
        return daemonLog().contains("Server startup complete") || m_daemon->state() == QProcess::NotRunning;
    });
    // The wait also ends when the daemon exits early, so the log has to be asked again.
    if (!started || !daemonLog().contains("Server startup complete")) {
        m_failure = "avahi-daemon did not start: " + daemonLog();
        stopDaemon();
        return false;
    }
    return true;
}

void AvahiTestDaemon::stopDaemon() {
    // Fetches the output still unread, so that multicastInterfaces() also works after the daemon
    // is gone.
    daemonLog();
    m_daemon.reset();
}

// readAll() hands out each byte once, hence the log that gathers them.
QString AvahiTestDaemon::daemonLog() {
    if (m_daemon)
        m_daemonLog += QString::fromUtf8(m_daemon->readAll());
    return m_daemonLog;
}

QStringList AvahiTestDaemon::multicastInterfaces() {
    // "interface lo.IPv4" and "interface lo.IPv6" both give "lo", which is listed once;
    // "eth0.5.IPv6" gives "eth0.5".
    static const QRegularExpression joining(R"(Joining mDNS multicast group on interface (\S+)\.IPv[46])");
    QStringList interfaces;
    for (auto match = joining.globalMatch(daemonLog()); match.hasNext();) {
        const QString interface = match.next().captured(1);
        if (!interfaces.contains(interface))
            interfaces.append(interface);
    }
    return interfaces;
}

RunningProcess AvahiTestDaemon::publish(const QString& name, quint16 port, const QStringList& txt,
                                        const QString& hostName) {
    // publish("A", 80, {"k=v"}, "h.local") runs avahi-publish with --service --host=h.local A
    // _zuvedavariz._tcp 80 k=v.
    QStringList arguments{"--service"};
    if (!hostName.isEmpty())
        arguments << "--host=" + hostName;
    return runPublisher(arguments << name << "_zuvedavariz._tcp" << QString::number(port) << txt);
}

RunningProcess AvahiTestDaemon::publishAddress(const QString& hostName, const QString& address) {
    // Without the reverse record, several host names can point at one address.
    return runPublisher({"--address", "--no-reverse", hostName, address});
}

AnnouncedSimulator AvahiTestDaemon::runAnnouncedSimulator(const QString& program,
                                                          const QStringList& arguments) {
    AnnouncedSimulator simulator{childProcess()};
    // Undoes the merging of childProcess(), so that error output cannot break into the line with
    // the port.
    simulator.process->setProcessChannelMode(QProcess::SeparateChannels);
    simulator.process->start(program, QStringList{"--announce"} + arguments);
    static const QRegularExpression listening(R"(listening on .* port (\d+))");
    QByteArray output;
    TestSupport::waitUntil([&] {
        output += simulator.process->readAllStandardOutput();
        return listening.match(QString::fromUtf8(output)).hasMatch() ||
               simulator.process->state() == QProcess::NotRunning;
    });
    simulator.port = listening.match(QString::fromUtf8(output)).captured(1).toUShort();
    return simulator;
}

RunningProcess AvahiTestDaemon::runPublisher(const QStringList& arguments) {
    auto process = childProcess();
    process->start("avahi-publish", arguments);
    QByteArray output;
    const bool established = TestSupport::waitUntil([&] {
        output += process->readAll();
        return output.contains("Established") || process->state() == QProcess::NotRunning;
    });
    // Returning null also stops the publisher if it still runs, as its handle goes out of scope.
    if (!established || !output.contains("Established"))
        return nullptr;
    return process;
}
