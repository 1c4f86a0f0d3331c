#pragma once

#include <QDateTime>
#include <QString>

// The program's log lines. Each message is text as it is: a "%" in it is never a format. Any thread.

// A line holds at most this many characters of its message; the rest is cut.
constexpr qsizetype maximumLogLineLength = 1000;
// Text from an agent, as a log line quotes it: at most a few hundred characters, cut with an ellipsis.
QString logExcerpt(const QString& text);

// A normal line in the connection log window; on standard output while there is no log window.
void VNKDeviceLog(const QString& message);
// An important line, shown in the important style.
void VNKDeviceLogImportant(const QString& message);
// A line on standard output only: "yyyy-MM-dd HH:mm:ss.zzz: message".
void VNKConsoleLog(const QString& message);

// "yyyy-MM-dd HH:mm:ss.zzz" in the calendar year (not the week-based one, which differs around New Year).
QByteArray consoleTimeStamp(const QDateTime& moment);
