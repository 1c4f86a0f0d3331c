// The demo as a new user starts it, on this build's binaries: scripts/demo --check runs the simulated agent
// and the program's start-up under an X server of its own, and the agent's panels must draw whatever Avahi
// the computer has. The program finds the agent by Bonjour only where Avahi answers on its system bus.
#include "AvahiTestDaemon.h"
#include "PrivateNetwork.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

enum class Avahi {
    Answering,        // a daemon on the system bus, on the computer's network and not on loopback
    RunningElsewhere, // a daemon running, but on a bus that the program does not reach
    NotRunning,       // a system bus without the daemon
    Absent,           // neither Avahi's programs nor a system bus
};

struct Situation {
    const char* name;
    Avahi avahi;
    // How the program came to know the agent, as the probe says it.
    const char* route;
};

void PrintTo(const Situation& situation, std::ostream* out) {
    *out << situation.name;
}

// The folders of the system's programs, Avahi's left out, as on a computer without Avahi.
QString programsWithoutAvahi(const QTemporaryDir& folder) {
    for (const char* place :
         {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const QDir programs(place);
        for (const QFileInfo& program : programs.entryInfoList(QDir::Files | QDir::Executable)) {
            if (!program.fileName().startsWith("avahi"))
                QFile::link(program.absoluteFilePath(), folder.filePath(program.fileName()));
        }
    }
    return folder.path();
}

class DemoStart : public testing::TestWithParam<Situation> {
protected:
    void SetUp() override {
        if (GetParam().avahi != Avahi::Absent && !AvahiTestDaemon::canRun())
            GTEST_SKIP() << "a bus and an avahi-daemon of the test's own need root";
    }

    // The situation's network, bus and daemon, for as long as the test runs; the script's environment.
    QProcessEnvironment prepare(Avahi avahi) {
        switch (avahi) {
        case Avahi::Answering:
            // As on a desktop: Bonjour gives the address of a network interface, which must reach the agent.
            m_network = std::make_unique<PrivateNetwork>();
            EXPECT_EQ(m_network->failure(), "");
            m_daemon = std::make_unique<AvahiTestDaemon>(
                AvahiTestDaemon::Start::BusAndDaemon,
                QStringList{PrivateNetwork::firstInterface, PrivateNetwork::secondInterface});
            break;
        case Avahi::RunningElsewhere:
            m_daemon = std::make_unique<AvahiTestDaemon>();
            break;
        case Avahi::NotRunning:
            m_daemon = std::make_unique<AvahiTestDaemon>(AvahiTestDaemon::Start::Bus);
            break;
        case Avahi::Absent:
            break;
        }
        if (m_daemon) {
            EXPECT_EQ(m_daemon->failure(), "");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BUILD_DIR", BUILD_FOLDER);
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        if (avahi == Avahi::RunningElsewhere || avahi == Avahi::Absent)
            environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_folder.filePath("no-bus.sock"));
        if (avahi == Avahi::Absent)
            environment.insert("PATH", programsWithoutAvahi(m_programs));
        return environment;
    }

    // Runs the script to its end, with a bound beyond its own; what it wrote.
    QString runDemoCheck(const QProcessEnvironment& environment) {
        QProcess demo;
        demo.setProcessEnvironment(environment);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        // A group of its own, so that everything it started can be stopped with it.
        demo.setChildProcessModifier([] { setpgid(0, 0); });
        demo.start("bash", {DEMO_SCRIPT, "--check"});
        QByteArray output;
        const bool finished = TestSupport::waitUntil(
            [&] {
                output += demo.readAll();
                return demo.state() == QProcess::NotRunning;
            },
            280000);
        if (!finished) {
            ::kill(-pid_t(demo.processId()), SIGTERM);
            demo.waitForFinished(10000);
            ::kill(-pid_t(demo.processId()), SIGKILL);
            ADD_FAILURE() << "the demo did not end";
        }
        output += demo.readAll();
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 0);
        return QString::fromUtf8(output);
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_programs;
    std::unique_ptr<PrivateNetwork> m_network;
    std::unique_ptr<AvahiTestDaemon> m_daemon;
};

TEST_P(DemoStart, ShowsTheAgentsPanels) {
    const QString output = runDemoCheck(prepare(GetParam().avahi));
    EXPECT_TRUE(output.contains(QString("of 'Demo Agent' (%1) drew").arg(GetParam().route)))
        << output.toStdString();
}

const Situation situations[] = {
    {"AvahiAnswering", Avahi::Answering, "found by Bonjour"},
    {"AvahiRunningElsewhere", Avahi::RunningElsewhere, "entered by hand"},
    {"AvahiNotRunning", Avahi::NotRunning, "entered by hand"},
    {"AvahiAbsent", Avahi::Absent, "entered by hand"},
};

INSTANTIATE_TEST_SUITE_P(Avahi, DemoStart, testing::ValuesIn(situations),
                         [](const testing::TestParamInfo<Situation>& info) { return info.param.name; });

} // namespace
