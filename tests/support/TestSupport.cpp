/*
 * Helpers for waiting inside a test and for making its folders and files. Both waits alternate
 * between handling events and a 1 ms sleep, so timers and queued calls of the calling thread still
 * run.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// The folders of one test process, removed when the process ends: a run of the suite leaves nothing behind.
class ProcessFolder {
public:
    ProcessFolder()
        : m_path(QDir::tempPath() + "/orvix-tests-" + QString::number(QCoreApplication::applicationPid())) {}
    ~ProcessFolder() { QDir(m_path).removeRecursively(); }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

namespace TestSupport {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Asked once more at the deadline, because the condition may have come true since the
        // check above.
        if (deadline.hasExpired())
            return condition();
        // Returns at once when no event is pending, so the sleep after it keeps the loop from
        // taking a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void spin(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
}

QString freshFolder(const QString& name) {
    // Made on the first call and destroyed at normal process exit, which removes the folder. The
    // process ID in its name keeps test programs that run side by side apart.
    static const ProcessFolder process;
    QDir dir(process.path() + "/" + name);
    // A second call with the same name in one process therefore loses what the first one's user
    // put there.
    dir.removeRecursively();
    dir.mkpath(".");
    return dir.absolutePath();
}

QString picturePath(const QString& path) {
    const QString full = QDir(QStringLiteral(ORVIX_TEST_PICTURES)).filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    return full;
}

void writeFiles(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files) {
    for (const auto& [path, content] : files) {
        const QString full = QDir(folder).filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

} // namespace TestSupport
