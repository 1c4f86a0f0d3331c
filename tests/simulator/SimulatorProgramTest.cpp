/*
 * Runs the simulator as a separate process and tests it from outside, through its command line,
 * output, exit code and sockets. Program starts the process and ends it with the test; ports()
 * must be called before connecting, because the port numbers are known only from what the process
 * prints. The tests cover a TLS client, several agents in one process, a rejected option and a
 * system bus that cannot be reached.
 */
#include "AgentRequests.h"
#include "AgentTestClient.h"
#include "TestSupport.h"
#include "XmlTree.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The simulator program, stopped when the test ends.
struct Program {
    QProcess process;

    explicit Program(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        // The environment has to be set before start(), as a running process does not pick up
        // changes.
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SIMULATOR_PROGRAM), arguments);
        process.waitForStarted();
    }
    ~Program() {
        // Waiting after the kill makes sure the process is gone before the QProcess member is
        // destroyed.
        process.kill();
        process.waitForFinished();
    }
    // The ports that the program says it listens on, once it has said so for `count` agents.
    QList<quint16> ports(int count) {
        QByteArray output;
        // Each read empties the pipe, so the output is collected across polls. The wait also ends
        // when the process exits, so a failed start does not use up the whole timeout; callers
        // then see too few ports and must check the count.
        TestSupport::waitUntil([&] {
            output += process.readAllStandardOutput();
            return output.count("listening") >= count || process.state() == QProcess::NotRunning;
        });
        QList<quint16> ports;
        // From "port 4711" this captures 4711.
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        for (const auto& match : port.globalMatch(QString::fromUtf8(output)))
            ports.append(match.captured(1).toUShort());
        return ports;
    }
};

} // namespace

TEST(SimulatorProgram, ServesAClientOverTls) {
    // Port 0 lets the system pick a free port, so the test does not collide with other programs.
    Program program({"--port", "0", "--name", "Program"});
    const QList<quint16> ports = program.ports(1);
    ASSERT_EQ(ports.size(), 1);
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(ports[0], true));
    EXPECT_TRUE(client.request(AgentRequests::hello()));
    const std::optional<AgentTestReply> data = client.request(AgentRequests::firstFetch());
    ASSERT_TRUE(data);
    // A body that does not parse becomes an empty tree with 0 children, so the comparison fails
    // instead of dereferencing an empty optional.
    EXPECT_EQ(XmlTree::parse(data->body).value_or(XmlTree()).childrenNamed("stat").size(), 15);
}

TEST(SimulatorProgram, RunsSeveralAgentsOnConsecutivePorts) {
    Program program({"--port", "0", "--servers", "3", "--no-tls", "--protocol", "2"});
    const QList<quint16> ports = program.ports(3);
    ASSERT_EQ(ports.size(), 3);
    for (int i = 0; i < ports.size(); ++i) {
        // Only the first port is left open; the others must follow it, for example 40000, 40001
        // and 40002.
        EXPECT_EQ(ports[i], ports[0] + i);
        AgentTestClient client;
        ASSERT_TRUE(client.connectTo(ports[i], false));
        const std::optional<AgentTestReply> welcome = client.request(AgentRequests::hello());
        ASSERT_TRUE(welcome);
        EXPECT_TRUE(welcome->header.contains("protocol=\"2\""));
    }
}

TEST(SimulatorProgram, ExplainsABadCommandLine) {
    QProcess process;
    process.start(QStringLiteral(SIMULATOR_PROGRAM), {"--protocol", "9"});
    // The exit code means something only once the process has finished, so a program that keeps
    // running fails here.
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--protocol"));
}

TEST(SimulatorProgram, GoesOnWithoutABonjourDaemon) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No socket exists at this path, so the bus is out of reach even on a machine that runs a
    // daemon.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/orvix-bus"));
    Program program({"--port", "0", "--no-tls", "--announce"}, environment);
    const QList<quint16> ports = program.ports(1);
    ASSERT_EQ(ports.size(), 1);
    AgentTestClient client;
    ASSERT_TRUE(client.connectTo(ports[0], false));
    EXPECT_TRUE(client.request(AgentRequests::hello()));
    // Trimming drops the final line end, which would otherwise add an empty entry. Empty output
    // also splits into one entry, so the text check below is what proves that a complaint was
    // written.
    const QList<QByteArray> complaints = program.process.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(complaints.size(), 1);
    EXPECT_TRUE(complaints[0].contains("Bonjour")) << complaints[0].toStdString();
}
