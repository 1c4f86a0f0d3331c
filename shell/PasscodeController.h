#pragma once

#include "kit/ImageView.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "shell/PasscodeDotsView.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class ServerManager;

// The prompts of an agent that asks for authorisation, laid over the main window by the server manager:
// a five-digit passcode typed or tapped in and shown as five dots, sent as soon as the fifth digit is in,
// or a password typed into a field and sent with a button. A rejected code empties the prompt and shakes
// it. Nothing typed outlives the prompt: cancelling or being let in empties it.
class PasscodeController : public QObject {
    Q_OBJECT
public:
    static constexpr int passcodeLength = 5;

    explicit PasscodeController(ServerManager& manager);
    ~PasscodeController() override;

    // The digit a key's text gives: the characters that are not digits are trimmed from both ends, and of
    // what remains the first character counts; none when nothing remains.
    static std::optional<int> digitOfKeyText(const QString& text);

    // Sends the password field's text, as it stands.
    void send();
    // The user gave up: the server manager closes the prompt.
    void cancel();
    // The agent refused the code.
    void rejected();
    // Every digit and the password gone, every dot empty.
    void reset();
    // A digit from the keyboard or the keypad; the fifth sends the passcode.
    void addString(int digit);
    void clickedButton(VNKButton* button);
    void backspace();
    void shakeField();

    NSViewColored* passcodeView() const { return m_passcodeView; }
    NSViewColored* passwordView() const { return m_passwordView; }
    PasscodeDotsView* dotsView() const { return m_dotsView; }
    QLineEdit* passwordField() const { return m_passwordField; }
    const QString& passcode() const { return m_passcode; }
    ImageView* digit(int index) const { return m_digits.at(index); }
    NSLabel* passcodeServerName() const { return m_passcodeServerName; }
    NSLabel* passwordServerName() const { return m_passwordServerName; }
    NSLabel* passcodeServerLabel() const { return m_passcodeServerLabel; }
    NSLabel* passwordServerLabel() const { return m_passwordServerLabel; }
    VNKButton* sendButton() const { return m_sendButton; }
    VNKButton* closePasscodeButton() const { return m_closePasscodeButton; }
    VNKButton* closePasswordButton() const { return m_closePasswordButton; }
    // The keypad's button of a digit.
    VNKButton* keypadButton(int digit) const;

    // The outlets, connected by the interface file "Passcode".
    struct Outlets {
        NSViewColored* passcodeView = nullptr;
        NSViewColored* passwordView = nullptr;
        PasscodeDotsView* dotsView = nullptr;
        QLineEdit* passwordField = nullptr;
        std::array<ImageView*, passcodeLength> digits{};
        NSLabel* passcodeServerLabel = nullptr;
        NSLabel* passwordServerLabel = nullptr;
        NSLabel* passcodeServerName = nullptr;
        NSLabel* passwordServerName = nullptr;
        VNKButton* sendButton = nullptr;
        VNKButton* closePasscodeButton = nullptr;
        VNKButton* closePasswordButton = nullptr;
        QList<VNKButton*> keypad;
        VNKButton* backspaceButton = nullptr;
    };
    void setOutlets(const Outlets& outlets);

private:
    void showDot(int index, bool on);

    ServerManager& m_manager;
    QString m_passcode;
    QPointer<NSViewColored> m_passcodeView;
    QPointer<NSViewColored> m_passwordView;
    QPointer<PasscodeDotsView> m_dotsView;
    QPointer<QLineEdit> m_passwordField;
    std::array<QPointer<ImageView>, passcodeLength> m_digits;
    QPointer<NSLabel> m_passcodeServerLabel;
    QPointer<NSLabel> m_passwordServerLabel;
    QPointer<NSLabel> m_passcodeServerName;
    QPointer<NSLabel> m_passwordServerName;
    QPointer<VNKButton> m_sendButton;
    QPointer<VNKButton> m_closePasscodeButton;
    QPointer<VNKButton> m_closePasswordButton;
    QList<QPointer<VNKButton>> m_keypad;
};
