#include "LoggedLines.h"

#include <QMutexLocker>

#include <cstdio>

namespace {

LoggedLines* current = nullptr;

} // namespace

LoggedLines::LoggedLines(QString category) : m_category(std::move(category)) {
    current = this;
    m_previous = qInstallMessageHandler(&LoggedLines::handle);
}

LoggedLines::~LoggedLines() {
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

QStringList LoggedLines::lines() const {
    const QMutexLocker lock(&m_mutex);
    return m_lines;
}

void LoggedLines::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current && context.category && current->m_category == QLatin1String(context.category)) {
        const QMutexLocker lock(&current->m_mutex);
        current->m_lines.append(message);
        return;
    }
    if (current && current->m_previous)
        current->m_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
