/*
 * Builds the view the ping and trace pages share and drives a run from it. The action button, the
 * Return key and a chosen history host lead to run(), which clears the results, hands the trimmed
 * host to the subclass's start() and records it in the history. Lines that arrive later go in
 * through updateResults() and get their gutter number from addLineMarker(), which counts from the
 * m_lineNumber that run() sets to zero. The button's title is worked out from isRunning(), so
 * resetButton() has to follow a change of state.
 */
#include "tools/NetworkToolPage.h"

#include "kit/InputFieldBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/MenuStyle.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "platform/ScrollerStyle.h"
#include "platform/Translations.h"
#include "tools/NSTextView.h"
#include "tools/NoodleLineNumberView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor pageColor = QColor::fromRgbF(0.121, 0.121, 0.121);
const QColor resultsColor = QColor::fromRgbF(0.145, 0.145, 0.145);

QTextCharFormat resultsFormat(const QColor& colour) {
    QTextCharFormat format;
    format.setFont(interfaceRegularFont(12));
    format.setForeground(colour);
    return format;
}

// A menu takes "&" for the mark of a shortcut key; a host's own shows as it is.
QString menuTitle(const QString& host) {
    // The copy is there because replace() changes the string it is called on; "a&b" becomes
    // "a&&b", which the menu draws as "a&b".
    return QString(host).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

const char* const hostFieldStyle = R"(
QLineEdit { background: transparent; border: none; color: white; selection-background-color: #2f7fd0; }
)";

const char* const resultsStyle = R"(
QTextEdit { background: #252525; border: none; }
)";

} // namespace

NetworkToolPage::NetworkToolPage(UserDefaults& defaults, const QString& historyKey,
                                 const QString& actionTitle)
    : m_history(defaults, historyKey)
    , m_actionTitle(actionTitle) {
    // The field exists only after buildView(), so the text is set afterwards. The button gets no
    // title here: resetButton() calls the pure virtual isRunning(), so the subclass's constructor
    // has to call it.
    buildView();
    const QStringList hosts = m_history.hosts();
    m_hostField->setText(hosts.isEmpty() ? QString::fromLatin1(defaultHost) : hosts.first());
}

NetworkToolPage::~NetworkToolPage() {
    // The view may sit in a window at this point. Deleting it takes it out of its parent, and if
    // the parent has deleted it first the QPointer is null and nothing happens.
    delete m_view;
}

void NetworkToolPage::buildView() {
    auto* view = new NSViewColored;
    view->setBackgroundColor(pageColor);
    view->resize(560, 400);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHostRow());

    auto* seam = new NSViewColored;
    seam->setBackgroundColor(QColor::fromRgbF(0.07, 0.07, 0.07));
    seam->setFixedHeight(1);
    column->addWidget(seam);

    m_resultsTextView = new NSTextView;
    m_resultsTextView->setReadOnly(true);
    m_resultsTextView->setStyleSheet(QString::fromLatin1(resultsStyle) +
                                     QString::fromLatin1(scrollerStyleSheet()));
    m_resultsTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needed before the first run: replaceResults() and addLineMarker() use the gutter without
    // checking that there is one.
    m_resultsTextView->setShowsLineNumbers(true);
    m_resultsTextView->setTextContainerInset(QSizeF(0, 5));
    column->addWidget(m_resultsTextView, 1);
    m_view = view;
}

QWidget* NetworkToolPage::buildHostRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);

    auto* field = new InputFieldBackground;
    field->setFixedHeight(30);
    auto* inField = new QHBoxLayout(field);
    // The right margin of 3 matches the space above and below the 24-point history button in the
    // 30-point field, (30 - 24) / 2.
    inField->setContentsMargins(10, 0, 3, 0);
    inField->setSpacing(2);
    m_hostField = new QLineEdit;
    m_hostField->setFont(systemFontOfSize(13));
    // No host name is longer; a longer text is no host.
    m_hostField->setMaxLength(255);
    m_hostField->setStyleSheet(QString::fromLatin1(hostFieldStyle));
    QObject::connect(m_hostField, &QLineEdit::returnPressed, this, &NetworkToolPage::run);
    inField->addWidget(m_hostField, 1);
    m_historyButton = new VNKButton;
    m_historyButton->setImage(KitImage::named(QStringLiteral("button-history")));
    m_historyButton->setAlternateImage(KitImage::named(QStringLiteral("button-history-down")));
    m_historyButton->setFixedSize(24, 24);
    m_historyButton->setTapaction(VNKTargetItem::itemWithTarget(this, &NetworkToolPage::history));
    inField->addWidget(m_historyButton);
    line->addWidget(field, 1);

    m_actionButton = new VNKButton;
    m_actionButton->setImage(KitImage::named(QStringLiteral("button-dark")));
    m_actionButton->setAlternateImage(KitImage::named(QStringLiteral("button-dark-down")));
    m_actionButton->setStretchable(true);
    m_actionButton->setLeftSize(20);
    m_actionButton->setFixedSize(88, 32);
    m_actionButton->setFont(systemFontOfSize(13));
    m_actionButton->setTextColor(QColor::fromRgbF(0.86, 0.86, 0.86));
    m_actionButton->setTextOffset(QPointF(0, 1));
    m_actionButton->setTapaction(VNKTargetItem::itemWithTarget(this, &NetworkToolPage::run));
    line->addWidget(m_actionButton);
    return row;
}

void NetworkToolPage::run() {
    if (isRunning()) {
        cancel();
        return;
    }
    m_hostField->clearFocus();
    // The old results go before the host is checked, so an empty field clears the page and starts
    // nothing.
    replaceResults(QString(), normalAttributes());
    const QString host = m_hostField->text().trimmed();
    if (host.isEmpty())
        return;
    // Set before start(), so that lines of the new run are numbered from 1 even if they arrive
    // while start() is still at work.
    m_lineNumber = 0;
    start(host);
    // Comes after start(), because the title depends on whether the run is now under way.
    resetButton();
    m_history.add(host);
}

void NetworkToolPage::history() {
    if (m_menu) {
        // close() makes the menu emit aboutToHide. Letting go of the menu and disconnecting first
        // keeps that signal from starting the timer of menuDidClose().
        QMenu* open = m_menu;
        m_menu = nullptr;
        QObject::disconnect(open, nullptr, this, nullptr);
        open->close();
        open->deleteLater();
        return;
    }
    const QStringList hosts = m_history.hosts();
    if (hosts.isEmpty())
        return;
    auto* menu = new QMenu(m_view);
    menu->setStyleSheet(QString::fromLatin1(menuStyleSheet()));
    menu->setFont(systemFontOfSize(13));
    // The host is captured by value, since the list is gone by the time an entry is chosen.
    for (const QString& host : hosts)
        menu->addAction(menuTitle(host), this, [this, host] { selectHistoryItem(host); });
    QObject::connect(menu, &QMenu::aboutToHide, this, [this, menu] { menuDidClose(menu); });
    m_menu = menu;
    // Under the button, a little to its left.
    menu->popup(m_historyButton->mapToGlobal(QPoint(-16, m_historyButton->height() + 14)));
}

void NetworkToolPage::menuDidClose(QMenu* menu) {
    // With the default 100 ms, a click on the history button 20 ms after the menu closed still
    // finds m_menu set, so history() drops the menu instead of opening a new one. The timer then
    // finds the menu deleted or no longer the current one and leaves m_menu alone, which also
    // protects a menu opened in the meantime.
    QTimer::singleShot(historyMenuDropDelay, this, [this, closed = QPointer<QMenu>(menu)] {
        if (!closed || closed != m_menu)
            return;
        m_menu = nullptr;
        closed->deleteLater();
    });
}

void NetworkToolPage::selectHistoryItem(const QString& host) {
    // With a run still under way, run() would cancel it and return without starting the new host.
    // This counts on isRunning() being false once cancelQuietly() returns.
    if (isRunning())
        cancelQuietly();
    m_hostField->setText(host);
    run();
}

void NetworkToolPage::resetButton() {
    m_actionButton->setTitle(translatedString(isRunning() ? QStringLiteral("Cancel") : m_actionTitle));
}

bool NetworkToolPage::isAtBottom() const {
    const QScrollBar* bar = m_resultsTextView->verticalScrollBar();
    // While the text fits the view, both values are 0 and this is true, so the view starts
    // following as soon as the lines outgrow it.
    return bar->value() == bar->maximum();
}

void NetworkToolPage::scrollToBottom() {
    QScrollBar* bar = m_resultsTextView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void NetworkToolPage::updateResults(const std::function<void(QTextCursor&)>& fill) {
    // Read before the text grows. If the bar stands at 300 of 300 and new lines raise the maximum
    // to 318, the same test afterwards would say the end was not in view. The cursor below is
    // separate from the view's own, so the user's selection is not used for writing.
    const bool atBottom = isAtBottom();
    QTextCursor cursor(m_resultsTextView->document());
    cursor.movePosition(QTextCursor::End);
    fill(cursor);
    if (atBottom)
        scrollToBottom();
}

void NetworkToolPage::addLineMarker(qint64 realLine) {
    m_resultsTextView->verticalRulerView()->addMarker({quint64(m_lineNumber + 1), realLine});
}

void NetworkToolPage::replaceResults(const QString& text, const QTextCharFormat& format) {
    QTextCursor cursor(m_resultsTextView->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Removing the text leaves one empty block that can keep its old paragraph format, so the
    // format is reset before the new text goes in.
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(text, format);
    // The numbers belonged to the lines that are gone.
    m_resultsTextView->verticalRulerView()->setMarkers({});
}

bool NetworkToolPage::resultsEmpty() const {
    return m_resultsTextView->document()->isEmpty();
}

QTextCharFormat NetworkToolPage::normalAttributes() const {
    return resultsFormat(QColor::fromRgbF(0.6, 0.6, 0.6));
}

QTextCharFormat NetworkToolPage::warningAttributes() const {
    return resultsFormat(QColor::fromRgbF(0.909, 0.509, 0.521));
}

QTextCharFormat NetworkToolPage::highlightedAttributes() const {
    return resultsFormat(QColor::fromRgbF(0.07, 0.66, 1.0));
}
