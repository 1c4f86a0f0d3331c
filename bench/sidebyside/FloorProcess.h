#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <mutex>
#include <string>

// The floor as a child process, fed through a FIFO: first the agents it connects to, then each request of the
// client under test, due `delay` whole seconds after it reached the client's agent and holding by then what
// the floor will hold.
class FloorProcess {
public:
    FloorProcess(const QList<quint16>& ports, bool tls, int delay);
    ~FloorProcess();
    FloorProcess(const FloorProcess&) = delete;
    FloorProcess& operator=(const FloorProcess&) = delete;

    bool start();
    qint64 pid() const { return m_process.processId(); }
    // Called from the thread of the client's agents.
    void replay(int index, const QByteArray& request);
    // Ends the script; answers the floor's summary, empty when the floor failed.
    QString finish();

private:
    void write(const std::string& bytes);
    void closeScript();

    QList<quint16> m_ports;
    bool m_tls;
    int m_delay;
    QTemporaryDir m_folder;
    QProcess m_process;
    std::mutex m_scriptMutex;
    int m_script = -1;
};
