/*
 * Stands in for Qt's process-wide message handler while a LoggedLines object lives: messages of
 * its category are stored, the rest go to the handler installed before. A single mutex guards the
 * pointer to the living object, its stored lines and the exchange of handlers.
 */
#include "LoggedLines.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

// A thread that logs may have taken the handler just before the object went: it finds none then.
QMutex currentMutex;
LoggedLines* current = nullptr;

} // namespace

LoggedLines::LoggedLines(QString category) : m_category(std::move(category)) {
    const QMutexLocker lock(&currentMutex);
    current = this;
    m_previous = qInstallMessageHandler(&LoggedLines::handle);
}

LoggedLines::~LoggedLines() {
    const QMutexLocker lock(&currentMutex);
    // A call already waiting for the lock in handle() goes on after this, finds current null and
    // prints its message to stderr.
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

QStringList LoggedLines::lines() const {
    const QMutexLocker lock(&currentMutex);
    return m_lines;
}

void LoggedLines::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QMutexLocker lock(&currentMutex);
    if (current && context.category && current->m_category == QLatin1String(context.category))
        current->m_lines.append(message);
    else if (current && current->m_previous)
        current->m_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
