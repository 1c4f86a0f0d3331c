#include "connection/VNKDeviceLogger.h"

#include "platform/ScrollerStyle.h"
#include "platform/Translations.h"

#include <QDateTime>
#include <QDebug>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

namespace {

std::atomic<VNKDeviceLogger*> sharedInstance = nullptr;

// "Menlo" is not on Linux desktops; DejaVu Sans Mono is its nearest kin there.
QFont logFont(bool bold) {
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

QTextCharFormat textStyle(bool bold, const QColor& colour) {
    QTextCharFormat format;
    format.setFont(logFont(bold));
    format.setForeground(colour);
    return format;
}

const QString textViewStyle = QStringLiteral(R"(
QPlainTextEdit { background: rgb(20, 20, 20); border: none; selection-background-color: rgb(60, 70, 100); }
)") + scrollerStyleSheet();

} // namespace

VNKDeviceLogger& VNKDeviceLogger::sharedLogger() {
    // Lives for the whole run, like the window it owns.
    static VNKDeviceLogger* const logger = [] {
        auto* made = new VNKDeviceLogger;
        sharedInstance = made;
        return made;
    }();
    return *logger;
}

VNKDeviceLogger* VNKDeviceLogger::existingSharedLogger() {
    return sharedInstance;
}

VNKDeviceLogger::VNKDeviceLogger() : m_window(new QWidget), m_textView(new QPlainTextEdit(m_window)) {
    m_window->setWindowTitle(translatedString("Log"));
    m_window->resize(760, 460);
    m_window->setMinimumSize(360, 200);
    new QShortcut(QKeySequence::Close, m_window, m_window, &QWidget::close);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    m_textView->setReadOnly(true);
    // Drops the oldest lines past the limit, and keeps no undo history of the appends. Each line ends with a
    // line break, so the empty block after the last one counts as well.
    m_textView->setMaximumBlockCount(maximumLines + 1);
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->document()->setDocumentMargin(10);
    setup();
}

VNKDeviceLogger::~VNKDeviceLogger() {
    VNKDeviceLogger* self = this;
    sharedInstance.compare_exchange_strong(self, nullptr);
    delete m_window;
}

void VNKDeviceLogger::setup() {
    m_dateAttributes = textStyle(true, QColor::fromRgbF(0.46f, 0.519f, 0.7f));
    m_normalAttributes = textStyle(false, QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    m_importantAttributes = textStyle(false, QColor::fromRgbF(0.909f, 0.509f, 0.521f));
    m_textView->setStyleSheet(textViewStyle);
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    palette.setColor(QPalette::Text, m_normalAttributes.foreground().color());
    m_textView->setPalette(palette);
    m_textView->setFont(logFont(false));
}

void VNKDeviceLogger::log(const QString& message, LineKind kind) {
    if (m_logToConsole)
        qInfo().noquote() << message;
    const QMutexLocker locker(&m_pendingLock);
    m_pending.emplace_back(message, kind);
    // The window would drop the older ones at once.
    if (m_pending.size() > size_t(maximumLines))
        m_pending.pop_front();
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(
            m_textView, [this] { appendPending(); }, Qt::QueuedConnection);
}

void VNKDeviceLogger::appendPending() {
    std::deque<std::pair<QString, LineKind>> lines;
    {
        const QMutexLocker locker(&m_pendingLock);
        lines.swap(m_pending);
    }
    // One edit: the text is laid out, and trimmed to its limit, once for all the lines.
    QTextCursor cursor(m_textView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const QString stamp = QTime::currentTime().toString("HH:mm:ss.zzz");
    for (const auto& [message, kind] : lines) {
        cursor.insertText(stamp, m_dateAttributes);
        cursor.insertText(" - " + message + "\n",
                          kind == Important ? m_importantAttributes : m_normalAttributes);
    }
    cursor.endEditBlock();
}
