#include "shell/InterfaceFiles.h"

#include "shell/ConnectingErrorViewController.h"
#include "shell/InterfaceBuilders.h"
#include "shell/WelcomeViewController.h"

#include <QHash>

#include <functional>

namespace {

using Builder = std::function<bool(VKViewController&)>;

// A builder for owners of one kind.
template <class Owner> Builder builderFor(void (*build)(Owner&)) {
    return [build](VKViewController& owner) {
        auto* typed = dynamic_cast<Owner*>(&owner);
        if (typed)
            build(*typed);
        return typed != nullptr;
    };
}

const QHash<QString, Builder>& builders() {
    static const QHash<QString, Builder> table{
        {QStringLiteral("Welcome"), builderFor(&buildWelcomeInterface)},
        {QStringLiteral("ConnectingError"), builderFor(&buildConnectingErrorInterface)},
    };
    return table;
}

} // namespace

bool InterfaceFiles::load(const QString& name, VKViewController& owner) {
    const auto builder = builders().constFind(name);
    return builder != builders().constEnd() && (*builder)(owner);
}
