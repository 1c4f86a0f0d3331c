/*
 * Offers the application as a parent only on its own thread, because Qt forbids parents across
 * threads.
 */
#include "platform/ThreadApplication.h"

#include <QCoreApplication>
#include <QThread>

QObject* ThreadApplication::parentForThisThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread() ? application : nullptr;
}
