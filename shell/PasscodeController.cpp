/*
 * Runs the passcode and password prompts: it collects what is entered and hands it to the server
 * manager, which also hears of a cancel. Typed keys arrive from the dots view and tapped ones
 * through clickedButton, and both meet in addString, which keeps m_passcode and the lit dots in
 * step. The password stays in its field until reset clears it. The widgets come from the interface
 * file through setOutlets, which has to happen before the rest of the constructor can use them.
 */
#include "shell/PasscodeController.h"

#include "kit/KitImage.h"
#include "panels/PanelKit.h"
#include "shell/InterfaceFiles.h"
#include "shell/OverlayFade.h"
#include "shell/OverlayKeys.h"
#include "shell/PasscodeDotsView.h"
#include "shell/ServerManager.h"
#include "shell/ShakeAnimation.h"

namespace {

const QString digitCharacters = QStringLiteral("0123456789");

} // namespace

PasscodeController::PasscodeController(ServerManager& manager) : m_manager(manager) {
    InterfaceFiles::load(QStringLiteral("Passcode"), *this);
    m_passwordField->setFont(regularDigitFont(14));
    QPalette palette = m_passwordField->palette();
    palette.setColor(QPalette::Text, QColor::fromRgbF(0.501, 0.501, 0.501));
    m_passwordField->setPalette(palette);
    for (NSLabel* label : {m_passcodeServerLabel.data(), m_passwordServerLabel.data(),
                           m_passcodeServerName.data(), m_passwordServerName.data()})
        label->setFont(regularDigitFont(16));
    m_sendButton->setTapaction(VNKTargetItem::itemWithTarget(this, &PasscodeController::send));
    for (VNKButton* close : {m_closePasscodeButton.data(), m_closePasswordButton.data()})
        close->setTapaction(VNKTargetItem::itemWithTarget(this, &PasscodeController::cancel));
    // The passcode goes by itself at the fifth digit: only the password has a key to send it.
    OverlayKeys::bind(m_passcodeView, m_closePasscodeButton, nullptr);
    OverlayKeys::bind(m_passwordView, m_closePasswordButton, m_sendButton);
    // Gives the dots their first image, as the interface file places them without one.
    reset();
}

PasscodeController::~PasscodeController() {
    // Shown or not, the overlays are ours.
    delete m_passcodeView;
    // A QPointer turns null once its widget is destroyed, so an overlay that went with its
    // container is not deleted twice.
    delete m_passwordView;
}

void PasscodeController::setOutlets(const Outlets& outlets) {
    m_passcodeView = outlets.passcodeView;
    m_passwordView = outlets.passwordView;
    m_dotsView = outlets.dotsView;
    m_passwordField = outlets.passwordField;
    for (int i = 0; i < passcodeLength; ++i)
        m_digits[i] = outlets.digits[i];
    m_passcodeServerLabel = outlets.passcodeServerLabel;
    m_passwordServerLabel = outlets.passwordServerLabel;
    m_passcodeServerName = outlets.passcodeServerName;
    m_passwordServerName = outlets.passwordServerName;
    m_sendButton = outlets.sendButton;
    m_closePasscodeButton = outlets.closePasscodeButton;
    m_closePasswordButton = outlets.closePasswordButton;
    // Emptied first so that a second call does not leave the old keys in the list.
    m_keypad.clear();
    for (VNKButton* key : outlets.keypad) {
        m_keypad.append(key);
        // The action carries no digit, so each key's closure remembers its button, and
        // clickedButton reads the digit from the tag.
        key->setTapaction(VNKTargetItem(this, [this, key](const QVariant&) { clickedButton(key); }));
    }
    if (outlets.backspaceButton)
        outlets.backspaceButton->setTapaction(
            VNKTargetItem::itemWithTarget(this, &PasscodeController::backspace));
}

// Null when no living key has that tag, for instance for 12.
VNKButton* PasscodeController::keypadButton(int digit) const {
    for (const QPointer<VNKButton>& key : m_keypad)
        if (key && key->tag() == digit)
            return key;
    return nullptr;
}

// With "x47y", first stops at 1 and last at 3, and the result is 4. With "abc" or an empty text
// the two meet and there is no digit, so the dots view passes the key on.
std::optional<int> PasscodeController::digitOfKeyText(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && !digitCharacters.contains(text[first]))
        ++first;
    while (last > first && !digitCharacters.contains(text[last - 1]))
        --last;
    if (first == last)
        return std::nullopt;
    return text[first].digitValue();
}

void PasscodeController::send() {
    m_manager.sendPasscode(m_passwordField->text());
}

void PasscodeController::cancel() {
    m_manager.passcodeCancelled();
}

// Emptying comes before the shake, so the dots are already off while they move and the next digit
// starts a new code.
void PasscodeController::rejected() {
    reset();
    shakeField();
}

void PasscodeController::reset() {
    m_passwordField->clear();
    m_passcode.clear();
    for (int i = 0; i < passcodeLength; ++i)
        showDot(i, false);
}

void PasscodeController::showDot(int index, bool on) {
    if (ImageView* dot = m_digits[index])
        dot->setImage(KitImage::named(on ? "passcode-dot-on" : "passcode-dot-off"));
}

void PasscodeController::addString(int digit) {
    // A sent passcode stays full until reset or backspace; further digits are dropped here, so
    // they neither index past the last dot nor send the code again.
    if (m_passcode.size() >= passcodeLength)
        return;
    // The size before the append is the new digit's index: with two digits in, dot 2 lights up and
    // the size becomes 3.
    showDot(int(m_passcode.size()), true);
    m_passcode.append(QString::number(digit));
    if (m_passcode.size() == passcodeLength)
        m_manager.sendPasscode(m_passcode);
}

void PasscodeController::clickedButton(VNKButton* button) {
    if (button)
        addString(button->tag());
}

void PasscodeController::backspace() {
    if (m_passcode.isEmpty())
        return;
    // The reverse of addString: with three digits in, dot 2 goes off, then the size drops to 2.
    showDot(int(m_passcode.size()) - 1, false);
    m_passcode.chop(1);
}

void PasscodeController::shakeField() {
    // For the password it is the field's parent that shakes, the drawn background, so the frame
    // and the text move together.
    QWidget* shaken = OverlayFade::isShown(m_passcodeView) ? static_cast<QWidget*>(m_dotsView)
                                                           : m_passwordField->parentWidget();
    ShakeAnimation::shake(shaken, ShakeAnimation::passcodeOffsets());
}
