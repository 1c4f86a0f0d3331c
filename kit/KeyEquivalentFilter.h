#pragma once

#include <QObject>

// Offers every key pressed in a window to that window's kit buttons before the focused widget sees it; a
// button whose key equivalent it is performs its action and the key ends there. One filter serves the
// whole application; the first button given a key equivalent installs it.
class KeyEquivalentFilter : public QObject {
    Q_OBJECT

public:
    static void installOnce();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
