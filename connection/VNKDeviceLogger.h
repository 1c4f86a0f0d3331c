#pragma once

#include <QMutex>
#include <QTextCharFormat>

#include <atomic>
#include <deque>
#include <utility>

class QPlainTextEdit;
class QWidget;

// The connection log: a window listing, with the time of day, what the connections did. A line may be made
// on any thread; it is appended on the main thread, in the order of the calls, together with the others
// made since the last pass of the event loop. The window keeps the newest lines only, so that an agent that
// makes the program log all day costs neither memory nor time.
class VNKDeviceLogger {
public:
    enum LineKind { Normal = 0, Important = 1 };
    static constexpr int maximumLines = 5000;

    // Made on first use; the main thread with a QApplication only.
    static VNKDeviceLogger& sharedLogger();
    // The shared logger if it has been made, for code that must not make windows.
    static VNKDeviceLogger* existingSharedLogger();

    VNKDeviceLogger();
    ~VNKDeviceLogger();
    VNKDeviceLogger(const VNKDeviceLogger&) = delete;
    VNKDeviceLogger& operator=(const VNKDeviceLogger&) = delete;

    // The message is text as it is: nothing in it is a format.
    void log(const QString& message, LineKind kind);

    // Off when made. On: every line also goes to the system log.
    bool logToConsole() const { return m_logToConsole; }
    void setLogToConsole(bool on) { m_logToConsole = on; }

    QWidget* window() const { return m_window; }
    QPlainTextEdit* textView() const { return m_textView; }
    const QTextCharFormat& dateAttributes() const { return m_dateAttributes; }
    const QTextCharFormat& normalAttributes() const { return m_normalAttributes; }
    const QTextCharFormat& importantAttributes() const { return m_importantAttributes; }

private:
    void setup();
    // Appends the lines made since the last time, in one edit of the text.
    void appendPending();

    QWidget* m_window;
    QPlainTextEdit* m_textView;
    QTextCharFormat m_dateAttributes;
    QTextCharFormat m_normalAttributes;
    QTextCharFormat m_importantAttributes;
    std::atomic<bool> m_logToConsole = false;
    QMutex m_pendingLock;
    std::deque<std::pair<QString, LineKind>> m_pending;
};
