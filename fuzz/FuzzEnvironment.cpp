#include "FuzzEnvironment.h"

#include "FuzzEventDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QHashFunctions>
#include <QTemporaryDir>

namespace FuzzEnvironment {

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Millions of inputs: the messages they provoke would only slow the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Hashes iterate in the same order in every process, so that an input replays as it was fuzzed.
    QHashSeed::setDeterministicGlobalSeed();
    QCoreApplication::setEventDispatcher(new FuzzEventDispatcher);
    // Each log line has a local time stamp; with no zone named, the C library looks at the zone file for
    // each.
    qputenv("TZ", "UTC");
    // Never destroyed: other static objects may still use it while the process ends.
    new QCoreApplication(argc, argv);
}

QString temporaryFolder() {
    // In memory where the system has it: settings are saved with a sync to the disk at every write.
    static QTemporaryDir folder((QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath()) +
                                "/orvix-fuzz-XXXXXX");
    return folder.path();
}

void settle() {
    // Bounded, so that work which keeps scheduling more work cannot hold an input for ever.
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    for (int pass = 0; pass < 64 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace FuzzEnvironment
