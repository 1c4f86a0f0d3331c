#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <optional>

// The protocol client under test (protocol_client) in a process of its own, its log in a file: one server for
// each agent port, fetching steadily once every scale has been filled.
class ProtocolClient {
public:
    struct Memory {
        // Resident memory allocated per server.
        qint64 perServer = 0;
        // Pages of files read in while the servers ran, in all: code run for the first time.
        qint64 files = 0;
        // Bytes of the samples held, and of the rings that hold them, per server.
        qint64 held = 0;
        qint64 rings = 0;
        long connected = 0;
    };

    ProtocolClient(const QList<quint16>& ports, bool tls, QString log);

    // Starts it; false when it did not get ready: every server connected, every scale filled once.
    bool startAndWaitUntilReady();
    qint64 pid() const { return m_process.processId(); }
    // Its memory, after which it ends; none when it did not answer.
    std::optional<Memory> finish();
    const QString& log() const { return m_log; }

private:
    QByteArray awaitLine(const QByteArray& word);

    QList<quint16> m_ports;
    bool m_tls;
    QString m_log;
    QProcess m_process;
};
