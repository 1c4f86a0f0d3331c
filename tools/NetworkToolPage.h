#pragma once

#include "kit/VNKButton.h"
#include "tools/HostHistory.h"
#include "tools/NSTextView.h"

#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

#include <chrono>
#include <functional>
#include <memory>

class QTextCursor;
class UserDefaults;

// What the ping and trace pages share: a host field with a menu of the hosts used before, a button that
// starts a run or cancels it, and the results, one styled line after another with numbers in a gutter.
// The page owns its view wherever the tools window shows it.
class NetworkToolPage : public QObject {
    Q_OBJECT
public:
    // The host a page offers before any run.
    static constexpr const char* defaultHost = "orvix-view.org";

    ~NetworkToolPage() override;

    QWidget* view() const { return m_view; }
    QLineEdit* hostField() const { return m_hostField; }
    VNKButton* actionButton() const { return m_actionButton; }
    VNKButton* historyButton() const { return m_historyButton; }
    NSTextView* resultsTextView() const { return m_resultsTextView; }
    // The history menu while it is open, and for a moment after it closed.
    QMenu* menu() const { return m_menu; }
    const HostHistory& hostHistory() const { return m_history; }
    // Result lines written in the current run.
    qint64 lineNumber() const { return m_lineNumber; }

    // How long a closed history menu is still taken as open, so that the click on the history button that
    // closed it does not open it again.
    std::chrono::milliseconds historyMenuDropDelay{100};

    // The history button: opens the menu of earlier hosts, or closes it when it is open.
    void history();
    void menuDidClose(QMenu* menu);
    // A host of the menu: stops a run under way and runs the host.
    void selectHistoryItem(const QString& host);

    // The button's title for the state of the run.
    void resetButton();
    // Stops a run under way as the Cancel button does.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;

    // Whether the results show their end, so that new lines keep it in view.
    bool isAtBottom() const;
    void scrollToBottom();
    // Appends what the function writes at the end of the results, and keeps the end in view when it was.
    void updateResults(const std::function<void(QTextCursor&)>& fill);

    QTextCharFormat normalAttributes() const;
    QTextCharFormat warningAttributes() const;
    QTextCharFormat highlightedAttributes() const;

protected:
    NetworkToolPage(UserDefaults& defaults, const QString& historyKey, const QString& actionTitle);

    // The button: cancels a run under way; otherwise clears the results and runs the field's host.
    void run();
    // Stops the front object's run without a word on the page.
    virtual void cancelQuietly() = 0;
    virtual void start(const QString& host) = 0;

    // A gutter number for the line after the written ones.
    void addLineMarker(qint64 realLine);
    // Everything shown so far gives way to the text.
    void replaceResults(const QString& text, const QTextCharFormat& format);
    bool resultsEmpty() const;
    qint64 m_lineNumber = 0;

private:
    void buildView();
    QWidget* buildHostRow();

    HostHistory m_history;
    QString m_actionTitle;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> m_hostField;
    QPointer<VNKButton> m_actionButton;
    QPointer<VNKButton> m_historyButton;
    QPointer<NSTextView> m_resultsTextView;
    QPointer<QMenu> m_menu;
};
