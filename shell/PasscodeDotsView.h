#pragma once

#include <QWidget>

class PasscodeController;

// The five dots of the passcode prompt, and the view that takes the typed keys: digits add to the
// passcode, the delete keys take the last digit away, every other key is ignored.
class PasscodeDotsView : public QWidget {
    Q_OBJECT
public:
    explicit PasscodeDotsView(PasscodeController& controller, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PasscodeController& m_controller;
};
