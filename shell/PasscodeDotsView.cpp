/*
 * Turns key presses into calls on the passcode controller, keeping no digits of its own. A delete
 * key is claimed at the ShortcutOverride stage and acted on in keyPressEvent.
 */
#include "shell/PasscodeDotsView.h"

#include "shell/PasscodeController.h"

#include <QKeyEvent>

namespace {

constexpr char16_t deleteCharacter = 127;
constexpr char16_t forwardDeleteCharacter = 0xF728;

bool isDeleteKey(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.size() == 1 && (text[0] == deleteCharacter || text[0] == forwardDeleteCharacter))
        return true;
    // This platform's keys of the same meaning, whose text differs.
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete;
}

} // namespace

PasscodeDotsView::PasscodeDotsView(PasscodeController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    // Key events reach only the focused widget; this lets it take focus by Tab as well as by
    // click.
    setFocusPolicy(Qt::StrongFocus);
}

// The delete keys are the prompt's own, before any shortcut of the window.
bool PasscodeDotsView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isDeleteKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
        // keyPressEvent.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PasscodeDotsView::keyPressEvent(QKeyEvent* event) {
    if (isDeleteKey(*event)) {
        m_controller.backspace();
        return;
    }
    if (const std::optional<int> digit = PasscodeController::digitOfKeyText(event->text()))
        m_controller.addString(*digit);
    else
        QWidget::keyPressEvent(event);
}
