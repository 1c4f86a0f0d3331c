#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Offers every key pressed in a window to the window's kit buttons before the focused widget sees it; a
// button whose key equivalent it is performs its action and the key ends there.
class KeyEquivalentFilter : public QObject {
    Q_OBJECT

public:
    // Watches the application's keys for the window, which owns the filter.
    static KeyEquivalentFilter* install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyEquivalentFilter(QWidget* window);

    QPointer<QWidget> m_window;
};
