#include "shell/OverlayKeys.h"

#include "kit/VNKButton.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

const QString bindingName = QStringLiteral("overlay-keys");

// What the keys press on one overlay; a child of the overlay, found again by its name.
class OverlayButtons : public QObject {
public:
    OverlayButtons(QWidget* overlay, VNKButton* cancel, VNKButton* defaultButton)
        : QObject(overlay)
        , cancel(cancel)
        , defaultButton(defaultButton) {
        setObjectName(bindingName);
    }

    QPointer<VNKButton> cancel;
    QPointer<VNKButton> defaultButton;
};

OverlayButtons* buttonsOf(const QObject* overlay) {
    return static_cast<OverlayButtons*>(
        overlay->findChild<QObject*>(bindingName, Qt::FindDirectChildrenOnly));
}

// The bound overlay shown last over the view that holds this one: overlays are raised as they come.
OverlayButtons* topmostButtons(QWidget* overlay) {
    const QWidget* container = overlay->parentWidget();
    if (!container)
        return nullptr;
    const QObjectList& children = container->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (OverlayButtons* buttons = buttonsOf(*child);
            buttons && static_cast<QWidget*>(*child)->isVisible())
            return buttons;
    }
    return nullptr;
}

void press(VNKButton* button) {
    if (button && button->isButtonEnabled())
        button->tapaction().performAction();
}

void addShortcut(QWidget* overlay, const QList<QKeySequence>& keys,
                 QPointer<VNKButton> OverlayButtons::*button) {
    auto* shortcut = new QShortcut(overlay);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    // Two overlays shown at once make the key ambiguous; either way the one on top acts.
    const auto act = [overlay, button] {
        if (OverlayButtons* buttons = topmostButtons(overlay))
            press(buttons->*button);
    };
    QObject::connect(shortcut, &QShortcut::activated, overlay, act);
    QObject::connect(shortcut, &QShortcut::activatedAmbiguously, overlay, act);
}

} // namespace

namespace OverlayKeys {

void bind(QWidget* overlay, VNKButton* cancel, VNKButton* defaultButton) {
    new OverlayButtons(overlay, cancel, defaultButton);
    if (cancel)
        addShortcut(overlay, {QKeySequence(Qt::Key_Escape)}, &OverlayButtons::cancel);
    if (defaultButton)
        addShortcut(overlay, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                    &OverlayButtons::defaultButton);
}

} // namespace OverlayKeys
