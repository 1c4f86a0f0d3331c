#include "connection/DeviceLog.h"

#include "connection/VNKDeviceLogger.h"

#include <cstdio>

namespace {

constexpr qsizetype excerptLength = 200;

QString cut(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    // Never half of a character outside the basic plane.
    if (text[length - 1].isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

void deviceLog(const QString& message, VNKDeviceLogger::LineKind kind) {
    const QString line = cut(message, maximumLogLineLength);
    if (VNKDeviceLogger* logger = VNKDeviceLogger::existingSharedLogger())
        logger->log(line, kind);
    else
        VNKConsoleLog(line);
}

} // namespace

QString logExcerpt(const QString& text) {
    return cut(text, excerptLength);
}

void VNKDeviceLog(const QString& message) {
    deviceLog(message, VNKDeviceLogger::Normal);
}

void VNKDeviceLogImportant(const QString& message) {
    deviceLog(message, VNKDeviceLogger::Important);
}

QString consoleTimeStamp(const QDateTime& moment) {
    // Printed for every line: a fixed layout is much cheaper than interpreting a format pattern.
    const QDate date = moment.date();
    const QTime time = moment.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second(), time.msec());
}

void VNKConsoleLog(const QString& message) {
    const QByteArray stamp = consoleTimeStamp(QDateTime::currentDateTime()).toUtf8();
    std::fprintf(stdout, "%s: %s\n", stamp.constData(), message.toUtf8().constData());
    std::fflush(stdout);
}
