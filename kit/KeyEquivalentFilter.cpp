#include "kit/KeyEquivalentFilter.h"

#include "kit/VNKButton.h"

#include <QApplication>
#include <QKeyEvent>

KeyEquivalentFilter::KeyEquivalentFilter(QWidget* window) : QObject(window), m_window(window) {}

KeyEquivalentFilter* KeyEquivalentFilter::install(QWidget* window) {
    auto* filter = new KeyEquivalentFilter(window);
    qApp->installEventFilter(filter);
    return filter;
}

bool KeyEquivalentFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QList<VNKButton*> buttons = m_window->findChildren<VNKButton*>();
    for (VNKButton* button : buttons) {
        if (button->performKeyEquivalent(*key))
            return true;
    }
    return false;
}
