/*
 * Drives the floor program through a FIFO in a temporary folder: start launches it and writes one
 * line per agent, and replay then adds a record for each request. Closing the FIFO tells the child
 * that the script has ended, and finish reads its summary from standard output. Requests come from
 * other threads, so a mutex guards the descriptor and two atomic counters track how far the floor
 * has got.
 */
#include "FloorProcess.h"

#include "DelayedRequest.h"
#include "ReplayScript.h"
#include "SideBySide.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A floor that reads nothing for this long has stopped: the agents' thread must not wait on it for ever.
constexpr int stalledMilliseconds = 30000;

} // namespace

FloorProcess::FloorProcess(bool tls, int delay) : m_tls(tls), m_delay(delay) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

FloorProcess::~FloorProcess() {
    closeScript();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool FloorProcess::start(const QList<quint16>& ports) {
    const QString script = m_folder.filePath(QStringLiteral("script"));
    if (ports.isEmpty() || !m_folder.isValid() || mkfifo(script.toLocal8Bit().constData(), 0600) != 0)
        return false;
    // Held open for reading too, so that neither end waits for the other to open.
    m_script = open(script.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Close-on-exec matters above: a child that inherited this descriptor would itself hold a
    // writing end and never see the end of the script.
    if (m_script < 0)
        return false;
    QStringList arguments{QStringLiteral("--script"), script};
    if (m_tls)
        arguments.append(QStringLiteral("--tls"));
    m_process.start(QStringLiteral(ORVIX_FLOOR_PATH), arguments);
    if (!m_process.waitForStarted(30000))
        return false;
    for (int i = 0; i < ports.size(); ++i)
        write(ReplayScript::agentLine(i, ports[i]));
    return true;
}

void FloorProcess::replay(int index, const QByteArray& request) {
    using namespace std::chrono;
    const int64_t received = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QByteArray bytes = DelayedRequest::shifted(request, double(received) / 1e6, m_delay);
    // The due time is in microseconds of the system clock: a delay of 3 adds 3000000 to the time
    // of receipt.
    write(ReplayScript::requestRecord(index, received + int64_t(m_delay) * 1000000,
                                      std::string_view(bytes.constData(), size_t(bytes.size()))));
    ++m_replayed;
}

bool FloorProcess::waitUntilCaughtUp(int milliseconds) {
    // Read once, so that requests replayed during the wait do not put off its end.
    const qint64 replayed = m_replayed;
    QElapsedTimer waited;
    waited.start();
    while (m_arrived < replayed && waited.elapsed() < milliseconds && m_process.state() == QProcess::Running)
        SideBySide::wait(100);
    return m_arrived >= replayed;
}

QString FloorProcess::finish() {
    // Must come before the wait, since the child reads on until the script ends.
    closeScript();
    if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit ||
        m_process.exitCode() != 0)
        return {};
    return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
}

// Holds the lock until the whole record is written, so that records from different threads cannot
// mix. A full FIFO makes the write fail at once, and poll then waits for room. If none comes the
// script is closed for good, and later calls drop their bytes silently. This process holds a
// reading end too, so a child that has ended shows up as a full FIFO, not as SIGPIPE.
void FloorProcess::write(const std::string& bytes) {
    const std::lock_guard lock(m_scriptMutex);
    size_t written = 0;
    while (m_script >= 0 && written < bytes.size()) {
        const ssize_t count = ::write(m_script, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += size_t(count);
            continue;
        }
        pollfd wait{m_script, POLLOUT, 0};
        if (poll(&wait, 1, stalledMilliseconds) <= 0) {
            std::fprintf(stderr, "the floor stopped reading its script\n");
            close(m_script);
            m_script = -1;
        }
    }
}

void FloorProcess::closeScript() {
    const std::lock_guard lock(m_scriptMutex);
    if (m_script >= 0)
        close(m_script);
    // Lets finish and the destructor both call this without closing the descriptor twice.
    m_script = -1;
}
