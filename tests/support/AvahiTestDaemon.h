#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A process that is asked to end, and then made to, when its handle goes.
struct StopProcess {
    void operator()(QProcess* process) const;
};
using RunningProcess = std::unique_ptr<QProcess, StopProcess>;

// The simulator program announcing itself, and the port it listens on (0 when it did not start).
struct AnnouncedSimulator {
    RunningProcess process;
    quint16 port = 0;
};

// A private system bus and an avahi-daemon of the test's own that serves only the given interfaces, so that
// no multicast leaves the machine. Only one avahi-daemon can run on a machine: the constructor first waits
// for the machine-wide lock /tmp/orvix-avahi.lock, which other builds' tests take too. Both daemons stop when
// this goes, and die with the test process should that crash.
//
// The bus of a test process always has the same address, which DBUS_SYSTEM_BUS_ADDRESS names from the first
// fixture on: the D-Bus library reads that variable only once per process.
class AvahiTestDaemon {
public:
    enum class Start { Nothing, Bus, BusAndDaemon };

    // Running daemons of our own needs root (the daemon keeps its pid file in /run).
    static bool canRun();

    explicit AvahiTestDaemon(Start start = Start::BusAndDaemon, const QStringList& interfaces = {"lo"});
    ~AvahiTestDaemon();
    AvahiTestDaemon(const AvahiTestDaemon&) = delete;
    AvahiTestDaemon& operator=(const AvahiTestDaemon&) = delete;

    // What went wrong on the way; empty while all runs.
    QString failure() const { return m_failure; }

    bool startDaemon();
    void stopDaemon();

    // The interfaces the daemon joined the mDNS multicast group on, by its own log.
    QStringList multicastInterfaces();

    // Announces an agent with avahi-publish, pointing at the given host name when one is given, until the
    // process returned is gone; null when avahi-publish did not establish it.
    RunningProcess publish(const QString& name, quint16 port, const QStringList& txt,
                           const QString& hostName = {});
    // Announces the address of a host name the same way.
    RunningProcess publishAddress(const QString& hostName, const QString& address);
    // Runs the simulator program (its path given by the test's build) with "--announce" and the arguments,
    // once it listens.
    AnnouncedSimulator runAnnouncedSimulator(const QString& program, const QStringList& arguments);

private:
    bool startBus();
    RunningProcess runPublisher(const QStringList& arguments);
    QString daemonLog();

    int m_lock = -1;
    QTemporaryDir m_folder;
    QStringList m_interfaces;
    RunningProcess m_bus;
    RunningProcess m_daemon;
    QString m_daemonLog;
    QString m_failure;
};
