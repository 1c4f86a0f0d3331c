#include "connection/DeviceLog.h"

#include "connection/VNKDeviceLogger.h"

#include <algorithm>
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

QByteArray consoleTimeStamp(const QDateTime& moment) {
    // Printed for every line: a fixed layout is much cheaper than interpreting a format pattern, and the C
    // library's formatting several times cheaper than Qt's.
    const QDate date = moment.date();
    const QTime time = moment.time();
    char stamp[48];
    const int length =
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                      date.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QByteArray(stamp, std::clamp(length, 0, int(sizeof stamp) - 1));
}

void VNKConsoleLog(const QString& message) {
    const QByteArray stamp = consoleTimeStamp(QDateTime::currentDateTime());
    std::fprintf(stdout, "%s: %s\n", stamp.constData(), message.toUtf8().constData());
    std::fflush(stdout);
}
