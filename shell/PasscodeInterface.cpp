// The interface file "Passcode": two prompts over the dimmed window. The passcode prompt has the server's
// name, five dots and a keypad with the digits and a delete key; the password prompt has a field and Send.
// Each has Cancel.
#include "kit/ImageView.h"
#include "kit/InputFieldBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "panels/PanelKit.h"
#include "platform/Translations.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PageLayout.h"
#include "shell/PasscodeController.h"
#include "shell/PasscodeDotsView.h"

using namespace PageLayout;

namespace {

constexpr int panelWidth = 300;
constexpr int dotSize = 16;
constexpr int dotSpacing = 16;
constexpr int keyWidth = 72;
constexpr int keyHeight = 40;
constexpr int keySpacing = 12;

// The caption and the server's name under it, at the panel's top.
std::pair<NSLabel*, NSLabel*> addCaption(QWidget* panel, const QString& caption) {
    NSLabel* label = centredLabel(caption, systemFontOfSize(16), 0.62);
    label->setParent(panel);
    label->setGeometry(0, 0, panelWidth, 22);
    // Left empty here; the controller exposes the label so that the server's name can be filled in
    // later.
    NSLabel* name = centredLabel(QString(), systemFontOfSize(16), 0.92);
    name->setParent(panel);
    name->setGeometry(0, 26, panelWidth, 22);
    // The order matters: callers unpack it with std::tie into the caption label first and the name
    // second.
    return {label, name};
}

void placeKeypad(QWidget* panel, int top, PasscodeController::Outlets& outlets) {
    // Centres the three columns: 3 * 72 + 2 * 12 = 240 of the 300 are used, leaving 30 on each
    // side.
    const int left = (panelWidth - 3 * keyWidth - 2 * keySpacing) / 2;
    // 1 to 9 in three rows, then 0 in the middle of the fourth with the delete key at its right.
    for (int digit = 0; digit <= 9; ++digit) {
        // Slots count from 0, row by row. Digit 5 takes slot 4, column 1 of row 1; digit 0 takes
        // slot 10, column 1 of row 3, which leaves slot 9 empty.
        const int slot = digit == 0 ? 10 : digit - 1;
        VNKButton* key = darkButton(QString::number(digit), keyWidth, keyHeight);
        key->setFont(lightDigitFont(20));
        // The tag is what the controller reads as the digit; the title is only for show.
        key->setButtonTag(digit);
        key->setParent(panel);
        key->move(left + (slot % 3) * (keyWidth + keySpacing), top + (slot / 3) * (keyHeight + keySpacing));
        outlets.keypad.append(key);
    }
    VNKButton* erase = darkButton(QStringLiteral("⌫"), keyWidth, keyHeight);
    erase->setFont(systemFontOfSize(18));
    erase->setParent(panel);
    // This is slot 11, column 2 of row 3: x is 30 + 2 * 84 = 198, and y is top + 3 * 52.
    erase->move(left + 2 * (keyWidth + keySpacing), top + 3 * (keyHeight + keySpacing));
    outlets.backspaceButton = erase;
}

NSViewColored* buildPasscodeOverlay(PasscodeController& owner, PasscodeController::Outlets& outlets) {
    auto* panel = new QWidget;
    std::tie(outlets.passcodeServerLabel, outlets.passcodeServerName) =
        addCaption(panel, translatedString(QStringLiteral("Enter the passcode of")));

    // The view needs the controller itself, since it passes typed keys straight to it rather than
    // through an outlet.
    outlets.dotsView = new PasscodeDotsView(owner, panel);
    // Five dots and the four gaps between them, 80 + 64 = 144, so the row starts at 78. These
    // counts follow passcodeLength and must change with it, or the row is cut off or off centre.
    const int dotsWidth = 5 * dotSize + 4 * dotSpacing;
    outlets.dotsView->setGeometry((panelWidth - dotsWidth) / 2, 70, dotsWidth, dotSize);
    for (int i = 0; i < PasscodeController::passcodeLength; ++i) {
        auto* dot = new ImageView(outlets.dotsView);
        // Positions are relative to the dots view, one every 32 pixels: the last starts at 128 and
        // ends at 144, the view's right edge.
        dot->setGeometry(i * (dotSize + dotSpacing), 0, dotSize, dotSize);
        outlets.digits[i] = dot;
    }

    placeKeypad(panel, 112, outlets);
    // Four rows and three gaps below the top at 112: 112 + 160 + 36 = 308. The top has to match
    // the one given to placeKeypad.
    const int keypadBottom = 112 + 4 * keyHeight + 3 * keySpacing;
    outlets.closePasscodeButton = darkButton(translatedString(QStringLiteral("Cancel")), 110);
    outlets.closePasscodeButton->setParent(panel);
    outlets.closePasscodeButton->move((panelWidth - 110) / 2, keypadBottom + 28);
    // The 32 is darkButton's default height, so the panel ends at the lower edge of Cancel, 308 +
    // 28 + 32 = 368. The size must be fixed before popoverAround reads it.
    panel->setFixedSize(panelWidth, keypadBottom + 28 + 32);
    return overlayAround(popoverAround(panel));
}

NSViewColored* buildPasswordOverlay(PasscodeController::Outlets& outlets) {
    auto* panel = new QWidget;
    std::tie(outlets.passwordServerLabel, outlets.passwordServerName) =
        addCaption(panel, translatedString(QStringLiteral("Enter the password of")));

    auto* background = new InputFieldBackground(panel);
    background->setGeometry(0, 70, panelWidth, 30);
    // The field is a child of its background, inset by 12 at the sides and 4 above and below (4 +
    // 22 + 4 = 30). shakeField relies on this parent to move the two together.
    outlets.passwordField = new QLineEdit(background);
    outlets.passwordField->setGeometry(12, 4, panelWidth - 24, 22);
    outlets.passwordField->setFrame(false);
    outlets.passwordField->setEchoMode(QLineEdit::Password);
    outlets.passwordField->setPalette(fieldPalette(outlets.passwordField->palette()));

    outlets.closePasswordButton = darkButton(translatedString(QStringLiteral("Cancel")), 110);
    outlets.closePasswordButton->setParent(panel);
    // The pair is centred with a gap of 16: Cancel spans 32 to 142 and Send 158 to 268, leaving 32
    // at either side.
    outlets.closePasswordButton->move(panelWidth / 2 - 110 - 8, 124);
    outlets.sendButton = darkButton(translatedString(QStringLiteral("Send")), 110);
    outlets.sendButton->setParent(panel);
    outlets.sendButton->move(panelWidth / 2 + 8, 124);
    panel->setFixedSize(panelWidth, 124 + 32);
    return overlayAround(popoverAround(panel));
}

} // namespace

// Both overlays are finished before the controller gets any outlet, so setOutlets sees the full
// set, the keypad included, in one call. The overlays have no parent; the controller deletes them.
void buildPasscodeInterface(PasscodeController& owner) {
    PasscodeController::Outlets outlets;
    outlets.passcodeView = buildPasscodeOverlay(owner, outlets);
    outlets.passwordView = buildPasswordOverlay(outlets);
    owner.setOutlets(outlets);
}
