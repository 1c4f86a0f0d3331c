#include "ProtocolClient.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Connecting and filling every scale of 300 servers takes a while on a busy machine.
constexpr int setupMilliseconds = 600000;

} // namespace

ProtocolClient::ProtocolClient(const QList<quint16>& ports, bool tls, QString log)
    : m_ports(ports)
    , m_tls(tls)
    , m_log(std::move(log)) {
    m_process.setStandardErrorFile(m_log);
}

bool ProtocolClient::startAndWaitUntilReady() {
    QStringList ports;
    for (quint16 port : m_ports)
        ports.append(QString::number(port));
    QStringList arguments{"--ports", ports.join(',')};
    if (!m_tls)
        arguments.append("--plain");
    m_process.start(ORVIX_PROTOCOL_CLIENT_PATH, arguments);
    return !m_ports.isEmpty() && m_process.waitForStarted(60000) && !awaitLine("ready").isEmpty();
}

std::optional<ProtocolClient::Memory> ProtocolClient::finish() {
    m_process.write("report\n");
    const QByteArray report = awaitLine("memory");
    m_process.closeWriteChannel();
    m_process.waitForFinished(60000);
    Memory memory;
    if (std::sscanf(report.constData(), "memory %lld files %lld held %lld rings %lld connected %ld",
                    &memory.perServer, &memory.files, &memory.held, &memory.rings, &memory.connected) != 5)
        return std::nullopt;
    return memory;
}

// The next line that the process writes starting with the word, without its line break; empty when none
// comes in time. The client's log shares its output.
QByteArray ProtocolClient::awaitLine(const QByteArray& word) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < setupMilliseconds) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(word))
                return line;
        }
        if (m_process.state() != QProcess::Running)
            break;
        // A wait may end early, when a signal comes: only the clock and the process's end count.
        m_process.waitForReadyRead(int(std::min<qint64>(1000, setupMilliseconds - waited.elapsed())));
    }
    return {};
}
