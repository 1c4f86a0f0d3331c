#include "connection/DeviceLog.h"

#include "connection/VNKDeviceLogger.h"

#include <cstdio>

namespace {

void deviceLog(const QString& message, VNKDeviceLogger::LineKind kind) {
    if (VNKDeviceLogger* logger = VNKDeviceLogger::existingSharedLogger())
        logger->log(message, kind);
    else
        VNKConsoleLog(message);
}

} // namespace

void VNKDeviceLog(const QString& message) {
    deviceLog(message, VNKDeviceLogger::Normal);
}

void VNKDeviceLogImportant(const QString& message) {
    deviceLog(message, VNKDeviceLogger::Important);
}

QString consoleTimeStamp(const QDateTime& moment) {
    return moment.toString("yyyy-MM-dd HH:mm:ss.zzz");
}

void VNKConsoleLog(const QString& message) {
    const QByteArray stamp = consoleTimeStamp(QDateTime::currentDateTime()).toUtf8();
    std::fprintf(stdout, "%s: %s\n", stamp.constData(), message.toUtf8().constData());
    std::fflush(stdout);
}
