#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <string>

// The floor as a child process, fed through a FIFO: first the agents it connects to, then each request of the
// client under test, due `delay` whole seconds after it reached the client's agent and holding by then what
// the floor will hold.
class FloorProcess {
public:
    FloorProcess(bool tls, int delay);
    ~FloorProcess();
    FloorProcess(const FloorProcess&) = delete;
    FloorProcess& operator=(const FloorProcess&) = delete;

    // Starts it with the ports of its agents.
    bool start(const QList<quint16>& ports);
    qint64 pid() const { return m_process.processId(); }
    // Called from the thread of the client's agents for each request they receive.
    void replay(int index, const QByteArray& request);
    // Called from the thread of the floor's agents for each request they receive.
    void arrived() { ++m_arrived; }
    // Waits, the event loop running, until the floor has sent every request replayed so far, and so has read
    // every reply but the last of each connection; false when the time ran out first.
    bool waitUntilCaughtUp(int milliseconds);
    // Ends the script; answers the floor's summary, empty when the floor failed.
    QString finish();

private:
    void write(const std::string& bytes);
    void closeScript();

    bool m_tls;
    int m_delay;
    QTemporaryDir m_folder;
    QProcess m_process;
    std::mutex m_scriptMutex;
    int m_script = -1;
    std::atomic<qint64> m_replayed = 0;
    std::atomic<qint64> m_arrived = 0;
};
