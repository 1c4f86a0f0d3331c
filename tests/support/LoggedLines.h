#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The messages of one logging category while this lives, kept instead of printed; others pass on. One at a
// time. Messages may come from any thread, until this goes and after.
class LoggedLines {
public:
    explicit LoggedLines(QString category);
    ~LoggedLines();
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    QStringList lines() const;
    // The lines that hold the text.
    QStringList containing(const QString& text) const { return lines().filter(text); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    const QString m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
