#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A network of the test's own. The calling thread (and every thread and process it starts) moves into a
// new network namespace with loopback up, and goes back where it came from when this goes. Further
// namespaces, held by child processes, stand for other hosts. Needs root; nothing sent there reaches a
// real network.
class TestNamespace {
public:
    TestNamespace();
    ~TestNamespace();
    TestNamespace(const TestNamespace&) = delete;
    TestNamespace& operator=(const TestNamespace&) = delete;

    // What went wrong on the way; empty when the namespace stands.
    QString failure() const { return m_failure; }
    // A reason to skip the test when the namespace cannot be had; empty otherwise.
    QString skipReason() const;

    // Runs shell commands in the test's namespace; false (and the failure noted) when one fails.
    bool run(const QStringList& commands);
    // Makes another host: a namespace with loopback up. Answers its index.
    int addHost();
    // Runs shell commands in that host's namespace.
    bool runOn(int host, const QStringList& commands);
    // The process id that holds the host's namespace, for "ip link set ... netns".
    qint64 hostProcess(int host) const;

private:
    bool runShell(const QString& command);

    int m_previousNamespace = -1;
    std::vector<std::unique_ptr<QProcess>> m_hosts;
    QString m_failure;
};
