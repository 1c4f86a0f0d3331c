/*
 * Filters key presses for the whole application and stops a key once a button in the same window
 * has performed it.
 */
#include "kit/KeyEquivalentFilter.h"

#include "kit/VNKButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

void KeyEquivalentFilter::installOnce() {
    static QPointer<KeyEquivalentFilter> installed;
    // Without an application object nothing is recorded, so a later call can still install the
    // filter.
    if (installed || !qApp)
        return;
    installed = new KeyEquivalentFilter(qApp);
    qApp->installEventFilter(installed);
}

bool KeyEquivalentFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Only the buttons of the window the key was typed in: a dialog's buttons are its own.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    const auto* key = static_cast<QKeyEvent*>(event);
    const QList<VNKButton*> buttons = window->findChildren<VNKButton*>();
    // If two buttons share a key equivalent, the first one found that performs it wins.
    for (VNKButton* button : buttons) {
        if (button->window() == window && button->performKeyEquivalent(*key))
            return true;
    }
    return false;
}
