/*
 * Turns an interface name into a call of the function that builds it. Each typed builder is
 * wrapped in one that takes a plain QObject, so a single table holds them all and the owner's
 * class is checked only when load runs.
 */
#include "shell/InterfaceFiles.h"

#include "shell/ConnectingErrorViewController.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PasscodeController.h"
#include "shell/ServerEditor.h"
#include "shell/SettingsController.h"
#include "shell/WelcomeViewController.h"

#include <QHash>

#include <functional>

namespace {

using Builder = std::function<bool(QObject&)>;

// A builder for owners of one kind.
template <class Owner> Builder builderFor(void (*build)(Owner&)) {
    return [build](QObject& owner) {
        // Casting the address gives null for another class, where casting the reference would
        // throw.
        auto* typed = dynamic_cast<Owner*>(&owner);
        if (typed)
            build(*typed);
        return typed != nullptr;
    };
}

const QHash<QString, Builder>& builders() {
    // Built at the first call and then kept, so the iterators that load compares come from the
    // same table.
    static const QHash<QString, Builder> table{
        {QStringLiteral("Welcome"), builderFor(&buildWelcomeInterface)},
        {QStringLiteral("ConnectingError"), builderFor(&buildConnectingErrorInterface)},
        {QStringLiteral("Passcode"), builderFor(&buildPasscodeInterface)},
        {QStringLiteral("Settings"), builderFor(&buildSettingsInterface)},
        {QStringLiteral("ServerEditor"), builderFor(&buildServerEditorInterface)},
    };
    return table;
}

} // namespace

bool InterfaceFiles::load(const QString& name, QObject& owner) {
    const auto builder = builders().constFind(name);
    return builder != builders().constEnd() && (*builder)(owner);
}
