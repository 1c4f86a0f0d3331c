#pragma once

#include <QAccessibleWidget>

class VNKButton;

// What assistive tools see of a kit button: a push button named by its label that their press performs.
class VNKButtonAccessible : public QAccessibleWidget {
public:
    explicit VNKButtonAccessible(VNKButton* button);

    // For QAccessible's list of factories: the interface of a kit button, null for anything else.
    static QAccessibleInterface* make(const QString& className, QObject* object);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    VNKButton* button() const;
};
