/*
 * Presents a kit button to assistive tools and adds a press to the actions of the plain widget
 * interface. That press runs the button's tap action directly, without passing through its mouse
 * handlers.
 */
#include "kit/VNKButtonAccessible.h"

#include "kit/VNKButton.h"

VNKButtonAccessible::VNKButtonAccessible(VNKButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAccessibleInterface* VNKButtonAccessible::make(const QString& className, QObject* object) {
    // Qt tries the class names up the inheritance chain, so this exact match also serves
    // subclasses.
    if (className != QLatin1String(VNKButton::staticMetaObject.className()))
        return nullptr;
    return new VNKButtonAccessible(static_cast<VNKButton*>(object));
}

VNKButton* VNKButtonAccessible::button() const {
    return static_cast<VNKButton*>(widget());
}

QStringList VNKButtonAccessible::actionNames() const {
    return QAccessibleWidget::actionNames() << pressAction();
}

// Like a click, but performed whether or not the button is enabled.
void VNKButtonAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction())
        button()->tapaction().performAction();
    else
        QAccessibleWidget::doAction(actionName);
}
